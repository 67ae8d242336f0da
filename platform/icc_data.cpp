#include "platform/icc_data.h"

namespace platform {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint32_t kMagic = 0x61637370;     // 'acsp'
constexpr std::uint32_t kRgbSpace = 0x52474220;  // 'RGB '
constexpr std::uint32_t kCmykSpace = 0x434D594B; // 'CMYK'
constexpr std::uint32_t kDescType = 0x64657363;  // 'desc'
constexpr std::uint32_t kMlucType = 0x6D6C7563;  // 'mluc'

}  // namespace

bool iccHeaderSpace(const std::uint8_t* data, std::size_t n, ProfileSpace& out) {
    if (!data || n < kHeaderSize || be32(data + 36) != kMagic) return false;
    const std::uint32_t space = be32(data + 16);
    out = space == kRgbSpace ? ProfileSpace::Rgb : space == kCmykSpace ? ProfileSpace::Cmyk : ProfileSpace::Other;
    return true;
}

bool iccFindTag(const std::uint8_t* data, std::size_t n, std::uint32_t signature, const std::uint8_t*& tag,
                std::size_t& length) {
    if (!data || n < kHeaderSize + 4) return false;
    const std::uint32_t count = be32(data + kHeaderSize);
    if (count > (n - kHeaderSize - 4) / 12) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + kHeaderSize + 4 + 12 * i;
        if (be32(entry) != signature) continue;
        const std::uint32_t offset = be32(entry + 4), size = be32(entry + 8);
        if (offset > n || size > n - offset) return false;
        tag = data + offset;
        length = size;
        return true;
    }
    return false;
}

bool iccDescriptionText(const std::uint8_t* tag, std::size_t n, std::string& out) {
    if (!tag || n < 12) return false;
    const std::uint32_t type = be32(tag);
    if (type == kDescType) {
        const std::uint32_t count = be32(tag + 8);
        if (count > n - 12) return false;
        const char* text = reinterpret_cast<const char*>(tag + 12);
        std::size_t length = 0;
        while (length < count && text[length]) ++length;
        out.assign(text, length);
        return true;
    }
    if (type != kMlucType || n < 16) return false;
    const std::uint32_t records = be32(tag + 8), recordSize = be32(tag + 12);
    if (recordSize < 12 || records == 0 || records > (n - 16) / recordSize) return false;
    std::uint32_t chosen = 0;
    for (std::uint32_t r = 0; r < records; ++r)
        if (tag[16 + r * recordSize] == 'e' && tag[17 + r * recordSize] == 'n') {
            chosen = r;
            break;
        }
    const std::uint8_t* record = tag + 16 + chosen * recordSize;
    const std::uint32_t length = be32(record + 4), offset = be32(record + 8);
    if (offset > n || length > n - offset) return false;
    out.clear();
    for (std::uint32_t k = 0; k + 1 < length; k += 2) {
        const unsigned unit = unsigned(tag[offset + k]) << 8 | tag[offset + k + 1];
        if (unit == 0) break;
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return true;
}

}  // namespace platform
