// The font program embedded in a PDF: a TrueType file rebuilt from at most 14
// tables of the font, optionally reduced to the glyphs a document used, or
// the 'CFF ' table unchanged. A font whose glyph data cannot be followed
// safely is never subset: it is embedded with its tables as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvi {

using ByteVector = std::vector<std::uint8_t>;

// One table of the font by tag, whole; nothing when the font lacks it.
using TableSource = std::function<std::optional<ByteVector>(std::uint32_t tag)>;

// The tables written, in this order; any other table of the font is left out.
inline constexpr char kProgramTables[14][5] = {"DSIG", "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head",
                                               "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};

// numGlyphs of 'maxp', or 0 when the table is missing or too short.
std::uint32_t glyphCount(std::span<const std::uint8_t> maxp);

// Subsetting stays on when the share of the font's glyphs used is within
// the threshold (percent); a font without glyphs is not subset.
bool keepSubset(std::int32_t thresholdPercent, std::size_t usedGlyphs, std::uint32_t numGlyphs);

struct GlyphTables {
    ByteVector glyf;
    ByteVector loca;
    std::vector<std::uint16_t> kept;  // the glyphs the tables hold, ascending
};

// 'glyf' and 'loca' holding only glyph 0, the used glyphs and every component
// of a composite among them (unmarked glyphs keep a zero length). Nothing when
// the tables are inconsistent: a field beyond its table, 'loca' out of order
// or past 'glyf', a component out of range, or composites that refer to
// themselves.
std::optional<GlyphTables> subsetGlyphs(std::span<const std::uint8_t> head, std::span<const std::uint8_t> maxp,
                                        std::span<const std::uint8_t> loca, std::span<const std::uint8_t> glyf,
                                        std::span<const std::uint16_t> used);

struct ProgramOptions {
    bool dropCmap = false;  // two-byte fonts are coded by glyph index
    bool subset = false;
    std::span<const std::uint16_t> usedGlyphs;
};

struct TrueTypeProgram {
    ByteVector bytes;
    bool subset = false;               // the glyphs were reduced
    std::vector<std::uint16_t> glyphs;  // those a subset holds, ascending
};

// The rebuilt TrueType file: offset table, directory with checksums, tables
// padded to four bytes. 'post' becomes a version 3 table without names.
TrueTypeProgram buildTrueTypeProgram(const TableSource& source, const ProgramOptions& options);

// Whether a 'CFF ' table holds a CID-keyed font (its Top DICT begins with
// the ROS operator). Such a program can only be shown by glyph index.
bool isCidKeyedCff(std::span<const std::uint8_t> cff);

// Six upper-case letters derived from the font's name and the glyphs of the
// subset, so that two different subsets of one font get different tags.
std::string subsetTag(std::string_view fontName, std::span<const std::uint16_t> glyphs);

}  // namespace korvi
