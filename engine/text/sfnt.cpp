#include "engine/text/sfnt.h"

namespace korvi::sfnt {

std::optional<std::uint16_t> Reader::u16(std::size_t offset) const {
    if (!has(offset, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
}

std::optional<std::int16_t> Reader::i16(std::size_t offset) const {
    const auto v = u16(offset);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

std::optional<std::uint32_t> Reader::u32(std::size_t offset) const {
    if (!has(offset, 4)) return std::nullopt;
    return (std::uint32_t(bytes_[offset]) << 24) | (std::uint32_t(bytes_[offset + 1]) << 16) |
           (std::uint32_t(bytes_[offset + 2]) << 8) | std::uint32_t(bytes_[offset + 3]);
}

std::optional<Bytes> Reader::slice(std::size_t offset, std::size_t n) const {
    if (!has(offset, n)) return std::nullopt;
    return bytes_.subspan(offset, n);
}

namespace {

constexpr std::uint32_t kCollection = tag("ttcf");

// Where the offset table of font `fontNumber` begins.
std::optional<std::uint32_t> offsetTable(const Reader& in, std::uint32_t fontNumber) {
    const auto first = in.u32(0);
    if (!first) return std::nullopt;
    if (*first != kCollection) return 0;
    const auto count = in.u32(8);
    if (!count || fontNumber >= *count) return std::nullopt;
    return in.u32(12 + std::size_t{4} * fontNumber);
}

}  // namespace

std::optional<TableLocation> findTableOfFont(Bytes file, std::uint32_t fontNumber, std::uint32_t tableTag) {
    const Reader in(file);
    const auto start = offsetTable(in, fontNumber);
    if (!start) return std::nullopt;
    const auto numTables = in.u16(std::size_t{*start} + 4);
    if (!numTables) return std::nullopt;
    for (std::uint32_t k = 0; k < *numTables; ++k) {
        const std::size_t record = std::size_t{*start} + 12 + 16 * std::size_t{k};
        const auto recordTag = in.u32(record);
        if (!recordTag) return std::nullopt;
        if (*recordTag != tableTag) continue;
        const auto offset = in.u32(record + 8);
        const auto length = in.u32(record + 12);
        if (!offset || !length || !in.has(*offset, *length)) return std::nullopt;
        return TableLocation{*offset, *length};
    }
    return std::nullopt;
}

std::optional<TableLocation> findTable(Bytes file, std::int32_t faceIndex, std::uint32_t tableTag) {
    // Face 0 (or any face of a single font) is the first font.
    const std::uint32_t fontNumber = faceIndex > 0 ? static_cast<std::uint32_t>((faceIndex - 1) / 2) : 0;
    return findTableOfFont(file, fontNumber, tableTag);
}

std::optional<Bytes> tableBytes(Bytes file, std::int32_t faceIndex, std::uint32_t tableTag) {
    const auto at = findTable(file, faceIndex, tableTag);
    if (!at) return std::nullopt;
    return file.subspan(at->offset, at->length);
}

}  // namespace korvi::sfnt
