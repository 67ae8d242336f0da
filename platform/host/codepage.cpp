/*
 * Converts between UTF-16 and Windows code pages, one character at a time. Windows-1252, which is
 * also used for code page 0, goes through a small table here; toCodePage() and fromCodePage() send
 * other code pages to iconv, opening a converter for each call. A character that cannot be
 * converted gives a default character one way and 0 the other.
 */
#include "platform/codepage.h"

#include <array>

namespace platform {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns the code for a character, or -1 when it has none: the euro sign, 0x20AC, is entry 0 and
// gives 0x80. Zero entries mark codes without a character and are passed over.
int to1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (std::size_t i = 0; i < kHigh1252.size(); ++i)
        if (kHigh1252[i] != 0 && kHigh1252[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}
}  // namespace

std::string toAnsi(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A surrogate pair is one character without a mapping.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
        // For a pair, c still holds the first half, which has no mapping, so the pair becomes a
        // single '?'.
        int b = to1252(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

}  // namespace platform

// Code pages other than the ANSI one go through glibc's iconv.
#include <iconv.h>

#include <cstdio>

namespace platform {

namespace {

std::string iconvName(unsigned codePage) {
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", codePage);
    return name;
}

// Converts `in` between two encodings; empty when iconv cannot.
std::string convert(const char* to, const char* from, const char* in, std::size_t n) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char out[8];
    char* src = const_cast<char*>(in);
    char* dst = out;
    std::size_t left = n;
    std::size_t room = sizeof out;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    // Input left over counts as failure too, so a caller gets the whole character or nothing.
    if (r == static_cast<std::size_t>(-1) || left != 0) return {};
    return std::string(out, dst);
}

bool isAnsi(unsigned codePage) { return codePage == 0 || codePage == 1252; }

}  // namespace

std::string toCodePage(unsigned codePage, char16_t character, char defaultChar) {
    if (isAnsi(codePage)) {
        const int b = to1252(character);
        return std::string(1, b < 0 ? defaultChar : static_cast<char>(b));
    }
    const char utf16[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
    std::string out = convert(iconvName(codePage).c_str(), "UTF-16LE", utf16, 2);
    if (out.empty() || out.size() > 2) return std::string(1, defaultChar);
    return out;
}

char16_t fromCodePage(unsigned codePage, unsigned code) {
    if (code > 0xFFFF) return 0;
    if (isAnsi(codePage)) {
        if (code > 0xFF) return 0;
        if (code >= 0x80 && code < 0xA0) return kHigh1252[code - 0x80];
        return static_cast<char16_t>(code);
    }
    char bytes[2];
    std::size_t n = 0;
    // Two-byte codes go lead byte first: 0x8140 becomes 81 40.
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
    bytes[n++] = static_cast<char>(code & 0xFF);
    // Naming the byte order keeps iconv from putting a byte order mark in front. Two bytes are
    // then exactly one unit, and a character that needs a surrogate pair is refused.
    const std::string out = convert("UTF-16LE", iconvName(codePage).c_str(), bytes, n);
    if (out.size() != 2) return 0;
    return static_cast<char16_t>(static_cast<std::uint8_t>(out[0]) | (static_cast<std::uint8_t>(out[1]) << 8));
}

}  // namespace platform
