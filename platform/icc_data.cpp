/*
 * Reads the colour space, a tag's place and a description from an ICC profile held in memory. The
 * tag pointer that iccFindTag gives points into the caller's data, and iccDescriptionText can take
 * it from there. Offsets and counts come from the file, so they are checked against the length
 * before use. On failure the output arguments are left unchanged.
 */
#include "platform/icc_data.h"

#include "platform/big_endian.h"

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint32_t kMagic = 0x61637370;     // 'acsp'
constexpr std::uint32_t kRgbSpace = 0x52474220;  // 'RGB '
constexpr std::uint32_t kCmykSpace = 0x434D594B; // 'CMYK'
constexpr std::uint32_t kDescType = 0x64657363;  // 'desc'
constexpr std::uint32_t kMlucType = 0x6D6C7563;  // 'mluc'

}  // namespace

bool iccHeaderSpace(const std::uint8_t* data, std::size_t n, ProfileSpace& out) {
    const velmo::BigEndianReader in(data, n);
    if (n < kHeaderSize || in.u32(36) != kMagic) return false;
    // The length check above guarantees these four bytes.
    const std::uint32_t space = *in.u32(16);
    out = space == kRgbSpace ? ProfileSpace::Rgb : space == kCmykSpace ? ProfileSpace::Cmyk : ProfileSpace::Other;
    return true;
}

bool iccFindTag(const std::uint8_t* data, std::size_t n, std::uint32_t signature, const std::uint8_t*& tag,
                std::size_t& length) {
    const velmo::BigEndianReader in(data, n);
    const auto count = in.u32(kHeaderSize);
    // The table follows its count, with 12 bytes for each tag: signature, offset, size. Ten tags
    // need 132 + 120 = 252 bytes. Once this holds, the reads in the loop cannot fail.
    if (n < kHeaderSize + 4 || !count || !in.has(kHeaderSize + 4, 12 * std::size_t{*count})) return false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t entry = kHeaderSize + 4 + 12 * std::size_t{i};
        if (*in.u32(entry) != signature) continue;
        const std::uint32_t offset = *in.u32(entry + 4), size = *in.u32(entry + 8);
        // The first entry with the signature decides; if its data lies outside the profile, no
        // later one is tried.
        if (!in.has(offset, size)) return false;
        tag = data + offset;
        length = size;
        return true;
    }
    return false;
}

bool iccDescriptionText(const std::uint8_t* tag, std::size_t n, std::string& out) {
    const velmo::BigEndianReader in(tag, n);
    if (!tag || n < 12) return false;
    const std::uint32_t type = *in.u32(0);
    if (type == kDescType) {
        const std::uint32_t count = *in.u32(8);
        if (!in.has(12, count)) return false;
        const char* text = reinterpret_cast<const char*>(tag + 12);
        // The text ends at its first zero, or at count if it has none.
        std::size_t length = 0;
        while (length < count && text[length]) ++length;
        out.assign(text, length);
        return true;
    }
    if (type != kMlucType || n < 16) return false;
    const std::uint32_t records = *in.u32(8), recordSize = *in.u32(12);
    // Dividing avoids a product that could overflow: 40 bytes hold at most (40 - 16) / 12 = 2
    // records.
    if (recordSize < 12 || records == 0 || records > (n - 16) / recordSize) return false;
    // The first record serves when none is in English; the country code is not looked at.
    std::uint32_t chosen = 0;
    for (std::uint32_t r = 0; r < records; ++r)
        if (tag[16 + r * recordSize] == 'e' && tag[17 + r * recordSize] == 'n') {
            chosen = r;
            break;
        }
    const std::size_t record = 16 + std::size_t{chosen} * recordSize;
    // The length is in bytes and the offset counts from the start of the tag.
    const std::uint32_t length = *in.u32(record + 4), offset = *in.u32(record + 8);
    if (!in.has(offset, length)) return false;
    out.clear();
    // The text is UTF-16, two bytes a unit; an odd last byte is ignored. Units outside ASCII
    // become a question mark, so a surrogate pair gives two.
    for (std::uint32_t k = 0; k + 1 < length; k += 2) {
        const unsigned unit = *in.u16(std::size_t{offset} + k);
        if (unit == 0) break;
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return true;
}

}  // namespace platform
