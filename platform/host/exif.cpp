/*
 * Pulls orientation and resolution out of a TIFF structure held in memory. readExif settles the
 * byte order, finds the first directory and walks its 12-byte entries, handing the wanted ones to
 * helpers that check type and count and yield 0 for a form they reject. Block carries the byte
 * order and offers the bounds check, but its readers check nothing themselves, so a new range has
 * to be tested before u16 or u32 touches it.
 */
#include "platform/host/exif.h"

#include <cstring>

namespace platform::images {

namespace {

constexpr std::uint16_t kOrientation = 0x0112, kXResolution = 0x011A, kYResolution = 0x011B,
                        kResolutionUnit = 0x0128;
constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;

class Block {
public:
    Block(const std::uint8_t* data, std::size_t size, bool big) : data_(data), size_(size), big_(big) {}
    // Subtracts instead of adding, so a huge n cannot wrap around: at 90 of size 100 leaves 10,
    // and an n of 12 fails.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size_ && n <= size_ - at; }
    std::uint16_t u16(std::size_t at) const {
        return big_ ? std::uint16_t(data_[at] << 8 | data_[at + 1]) : std::uint16_t(data_[at] | data_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        return big_ ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : u16(at) | std::uint32_t(u16(at + 2)) << 16;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool big_;
};

// A RATIONAL entry's value, 0 when it cannot be read or divides by zero.
double rational(const Block& block, std::size_t entry) {
    if (block.u16(entry + 2) != kRational || block.u32(entry + 4) != 1) return 0;
    // Eight bytes do not fit the entry's 4-byte value field, which holds their offset from the
    // byte-order mark instead.
    const std::uint32_t at = block.u32(entry + 8);
    if (!block.has(at, 8)) return 0;
    const std::uint32_t denominator = block.u32(at + 4);
    return denominator ? double(block.u32(at)) / denominator : 0;
}

// A SHORT (or LONG) entry of one value, 0 when it has another form.
std::uint32_t whole(const Block& block, std::size_t entry) {
    if (block.u32(entry + 4) != 1) return 0;
    const std::uint16_t type = block.u16(entry + 2);
    // A SHORT fills the first two bytes of the value field in either byte order; read as u32, a
    // big-endian one would come out 65536 times too large.
    return type == kShort ? block.u16(entry + 8) : type == kLong ? block.u32(entry + 8) : 0;
}

}  // namespace

ExifFacts readExif(const std::uint8_t* data, std::size_t size) {
    ExifFacts facts;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) data += 6, size -= 6;
    if (size < 8) return facts;
    const bool big = data[0] == 'M' && data[1] == 'M';
    if (!big && !(data[0] == 'I' && data[1] == 'I')) return facts;
    const Block block(data, size, big);
    if (block.u16(2) != 42) return facts;
    const std::uint32_t directory = block.u32(4);
    if (!block.has(directory, 2)) return facts;
    const std::uint16_t entries = block.u16(directory);
    double x = 0, y = 0;
    std::uint32_t unit = 2;  // inches unless said otherwise
    for (std::uint32_t k = 0; k < entries; ++k) {
        const std::uint64_t entry = std::uint64_t(directory) + 2 + 12 * std::uint64_t(k);
        // A count larger than the block can hold ends the walk here and keeps the facts already
        // found.
        if (!block.has(entry, 12)) break;
        const std::size_t at = static_cast<std::size_t>(entry);
        switch (block.u16(at)) {
        case kOrientation: {
            const std::uint32_t value = whole(block, at);
            if (value >= 1 && value <= 8) facts.orientation = static_cast<int>(value);
            break;
        }
        case kXResolution: x = rational(block, at); break;
        case kYResolution: y = rational(block, at); break;
        case kResolutionUnit: unit = whole(block, at); break;
        default: break;
        }
    }
    // 118 per centimetre gives 118 * 2.54 = 299.72 dpi. Any unit but 2 or 3, an unreadable one
    // included, leaves both resolutions at 0.
    const double perInch = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
    if (x > 0 && y > 0 && perInch > 0) {
        facts.dpiX = x * perInch;
        facts.dpiY = y * perInch;
    }
    return facts;
}

}  // namespace platform::images
