// Big-endian fields read from bytes held in memory, each read checked against
// their size: the one reader of font files (the engine's font program, the
// driver's font tables), colour profiles and the merge's cross-reference
// streams. Header only; it needs no operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmo {

class BigEndianReader {
public:
    using Bytes = std::span<const std::uint8_t>;

    BigEndianReader() = default;
    explicit BigEndianReader(Bytes bytes) : bytes_(bytes) {}
    BigEndianReader(const std::uint8_t* data, std::size_t size) : bytes_(data, data ? size : 0) {}

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    Bytes bytes() const { return bytes_; }
    // Whether n bytes from offset lie inside, without overflowing.
    bool has(std::size_t offset, std::size_t n) const { return offset <= bytes_.size() && n <= bytes_.size() - offset; }

    std::optional<std::uint16_t> u16(std::size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
    }
    std::optional<std::int16_t> i16(std::size_t offset) const {
        const auto v = u16(offset);
        if (!v) return std::nullopt;
        return static_cast<std::int16_t>(*v);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return (std::uint32_t(bytes_[offset]) << 24) | (std::uint32_t(bytes_[offset + 1]) << 16) |
               (std::uint32_t(bytes_[offset + 2]) << 8) | std::uint32_t(bytes_[offset + 3]);
    }
    // A field of `width` bytes (0 to 8; 0 reads as 0).
    std::optional<std::uint64_t> field(std::size_t offset, std::size_t width) const {
        if (width > 8 || !has(offset, width)) return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) v = (v << 8) | bytes_[offset + i];
        return v;
    }
    // n bytes at offset, or nothing when they do not all lie inside.
    std::optional<Bytes> slice(std::size_t offset, std::size_t n) const {
        if (!has(offset, n)) return std::nullopt;
        return bytes_.subspan(offset, n);
    }
    // The bytes from offset to the end, or nothing when offset is past it.
    std::optional<BigEndianReader> from(std::size_t offset) const {
        if (offset > bytes_.size()) return std::nullopt;
        return BigEndianReader(bytes_.subspan(offset));
    }

private:
    Bytes bytes_;
};

}  // namespace velmo
