/*
 * Locates a table by going from the start of the file to a font's offset table, then through its
 * records to the first matching tag. The functions that take a face index turn it into a font
 * number first; directoryInside then checks only the directory's extent, not the tables. Results
 * are offsets or views into the caller's bytes, and no state is kept between calls.
 */
#include "engine/text/sfnt.h"

namespace korvi::sfnt {

namespace {

constexpr std::uint32_t kCollection = tag("ttcf");

// Where the offset table of font `fontNumber` begins.
std::optional<std::uint32_t> offsetTable(const Reader& in, std::uint32_t fontNumber) {
    const auto first = in.u32(0);
    if (!first) return std::nullopt;
    if (*first != kCollection) return 0;
    const auto count = in.u32(8);
    if (!count || fontNumber >= *count) return std::nullopt;
    // Offsets of four bytes each follow the 12-byte collection header: font 1's is read at byte
    // 16.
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
        // Records of 16 bytes follow a 12-byte header, so record 2 begins 44 bytes past the start.
        const std::size_t record = std::size_t{*start} + 12 + 16 * std::size_t{k};
        const auto recordTag = in.u32(record);
        if (!recordTag) return std::nullopt;
        if (*recordTag != tableTag) continue;
        const auto offset = in.u32(record + 8);
        const auto length = in.u32(record + 12);
        // A match that reaches outside the file ends the search; a later record with the same tag
        // is not tried.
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

bool directoryInside(Bytes file, std::int32_t faceIndex) {
    const Reader in(file);
    // Integer division pairs the faces: 3 and 4 both give font 1.
    const std::uint32_t fontNumber = faceIndex > 0 ? static_cast<std::uint32_t>((faceIndex - 1) / 2) : 0;
    const auto start = offsetTable(in, fontNumber);
    const auto tables = start ? in.u16(std::size_t{*start} + 4) : std::nullopt;
    // A value in `tables` implies one in `start`, so both can be dereferenced here.
    return tables && in.has(std::size_t{*start} + 12, 16 * std::size_t{*tables});
}

std::optional<Bytes> tableBytes(Bytes file, std::int32_t faceIndex, std::uint32_t tableTag) {
    const auto at = findTable(file, faceIndex, tableTag);
    if (!at) return std::nullopt;
    // findTable has checked the range, as subspan requires.
    return file.subspan(at->offset, at->length);
}

std::uint32_t lookUpTable(const std::uint8_t* file, std::size_t size, std::int32_t faceIndex, std::uint32_t tag,
                          std::uint32_t* length) {
    if (!file) return 0;
    const auto at = findTable(Bytes(file, size), faceIndex, tag);
    // On failure `*length` keeps its old value.
    if (!at) return 0;
    if (length) *length = at->length;
    return at->offset;
}

}  // namespace korvi::sfnt
