// Reading TrueType and OpenType font files (sfnt): big-endian fields, the
// table directory of a single font or of one face of a collection. Every read
// is checked against the bytes held; nothing here trusts an offset or count.
#pragma once

#include "platform/big_endian.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvi::sfnt {

using Bytes = std::span<const std::uint8_t>;

// A table tag as it lies in the file, read big-endian ("glyf" -> 0x676C7966).
constexpr std::uint32_t tag(const char (&text)[5]) {
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// Big-endian reads that report whether the field lies inside the bytes.
using Reader = velmo::BigEndianReader;

struct TableLocation {
    std::uint32_t offset = 0;  // from the start of the file
    std::uint32_t length = 0;
};

// The table `tableTag` of the font numbered `fontNumber` (from 0) in the file:
// a single font ignores the number; in a collection it picks the offset table.
// Nothing when the face or table is missing or the table does not lie wholly
// inside the file.
std::optional<TableLocation> findTableOfFont(Bytes file, std::uint32_t fontNumber, std::uint32_t tableTag);

// The same with the graphics engine's face numbering, in which each face of a
// collection counts twice (horizontal and vertical): faces 1 and 2 are the
// first font, 3 and 4 the second.
std::optional<TableLocation> findTable(Bytes file, std::int32_t faceIndex, std::uint32_t tableTag);

// Whether the whole table directory of the face (numbered as findTable
// numbers it) lies inside the file.
bool directoryInside(Bytes file, std::int32_t faceIndex);

// The table's bytes, as findTable locates them.
std::optional<Bytes> tableBytes(Bytes file, std::int32_t faceIndex, std::uint32_t tableTag);

// The table lookup of the exported ColorWorkSpace: the table's offset in the
// file and its length, or 0 when the file, face or table is missing. `size`
// bounds every read.
std::uint32_t lookUpTable(const std::uint8_t* file, std::size_t size, std::int32_t faceIndex, std::uint32_t tag,
                          std::uint32_t* length);

}  // namespace korvi::sfnt
