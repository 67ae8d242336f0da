// The parts of files, paths and UTF-8 handling that are the same on every target.
#include "platform/files.h"
#include "platform/utf8.h"

namespace platform {

// The result of close() is lost here, so a writer that must know whether its data was flushed
// calls close() itself first.
File::~File() { close(); }

// The source gives up the handle, so that only one of the two destructors closes it.
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = invalid; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = invalid;
    }
    return *this;
}

// Windows separates with either slash and may begin a path with a drive
// ("C:report.txt"); elsewhere a backslash or a colon is part of a name.
#ifdef _WIN32
constexpr WCHAR kSeparators[] = {'/', '\\', 0};
constexpr bool kDrivePrefix = true;
#else
constexpr WCHAR kSeparators[] = {'/', 0};
constexpr bool kDrivePrefix = false;
#endif

static std::size_t lastSeparator(WStringView path) { return path.find_last_of(kSeparators); }

// A path with a separator splits without loss: "out/a.prn" gives "out/" here and "a.prn" from
// fileNameOf.
WString folderOf(WStringView path) {
    std::size_t s = lastSeparator(path);
    return s == WStringView::npos ? WString() : WString(path.substr(0, s + 1));
}

WString fileNameOf(WStringView path) {
    std::size_t s = lastSeparator(path);
    if (s == WStringView::npos) {
        // A drive prefix such as "C:" has no separator after it.
        std::size_t c = kDrivePrefix ? path.find(WCHAR(':')) : WStringView::npos;
        return WString(c == WStringView::npos ? path : path.substr(c + 1));
    }
    return WString(path.substr(s + 1));
}

std::size_t nameLength(WStringView name) {
#ifdef _WIN32
    return name.size();
#else
    return toUtf8(name).size();
#endif
}

WString fittedName(WStringView name, WStringView end, std::size_t folderUnits, std::size_t longestPath) {
    WString stem(name);
    const auto fits = [&] {
        return nameLength(stem + WString(end)) <= kLongestName &&
               (longestPath == 0 || folderUnits + stem.size() + end.size() <= longestPath);
    };
    while (stem.size() > 1 && !fits()) {
        stem.pop_back();
        if (stem.size() > 1 && stem.back() >= 0xD800 && stem.back() < 0xDC00) stem.pop_back();
    }
    return stem + WString(end);
}

bool hasPdfExtension(WStringView path) {
    if (path.size() < 4) return false;
    const WStringView tail = path.substr(path.size() - 4);
    const WCHAR pdf[] = UTF16(".pdf");
    for (std::size_t k = 0; k < 4; ++k) {
        WCHAR c = tail[k];
        if (c >= UTF16('A') && c <= UTF16('Z')) c = static_cast<WCHAR>(c - UTF16('A') + UTF16('a'));
        if (c != static_cast<WCHAR>(pdf[k])) return false;
    }
    return true;
}

WString keepNewPages(WStringView destination, std::size_t longestPath,
                     const std::function<bool(const WString& kept)>& keep) {
    WString stem(destination);
    if (hasPdfExtension(stem)) stem.resize(stem.size() - 4);
    for (int n = 1; n <= 99; ++n) {
        WString kept = stem + UTF16(" (new pages");
        if (n > 1) {
            kept += UTF16(' ');
            if (n >= 10) kept += static_cast<WCHAR>('0' + n / 10);
            kept += static_cast<WCHAR>('0' + n % 10);
        }
        kept += UTF16(").pdf");
        if (kept.size() > longestPath) break;
        if (keep(kept)) return kept;
    }
    return {};
}

bool isAbsolutePath(WStringView path) {
    const auto separator = [](WCHAR c) { return c == '/' || (kDrivePrefix && c == '\\'); };
    if (!kDrivePrefix) return !path.empty() && path[0] == '/';
    const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path[1] == ':' && separator(path[2])) return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);  // a network path
}

// A byte that is not part of valid UTF-8 (a file name in another encoding)
// becomes the lone low surrogate U+DC80..U+DCFF and turns back into that byte
// in toUtf8, so that a name keeps its bytes on its way to the file system.
namespace {
constexpr char32_t kEscapedByte = 0xDC00;
}

WString fromUtf8(std::string_view text) {
    WString out;
    // One unit per byte is enough: even a four-byte sequence yields only two units.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        std::size_t len;
        // The lead byte gives the length and the top bits of the value. A stray continuation byte,
        // or 0xF8 and above, matches no form and is escaped alone.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out.push_back(static_cast<WCHAR>(kEscapedByte + c)); ++i; continue; }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            // Six bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Surrogates must be refused for the round trip: ED B2 80 taken as U+DC80 would come back
        // as the single byte 80.
        if (!ok || cp < smallest[len] || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            out.push_back(static_cast<WCHAR>(kEscapedByte + c));
            // Only the lead byte is consumed, so the bytes after it are examined afresh: C3 41
            // becomes U+DCC3 and "A".
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<WCHAR>(cp));
        }
    }
    return out;
}

bool hasEscapedBytes(WStringView text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // A proper pair is skipped whole, since its low half may lie in the escape range: U+10080
        // is D800 DC80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ++i;
            continue;
        }
        if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) return true;
    }
    return false;
}

std::string toUtf8(WStringView text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= kEscapedByte + 0x80 && cp <= kEscapedByte + 0xFF) {
            out.push_back(static_cast<char>(cp - kEscapedByte));
            continue;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        velmo::appendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform
