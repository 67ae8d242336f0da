// The font tables the text calls read from the TrueType file the graphics
// engine exposes: 'name' (PostScript name), 'cmap' (formats 4 and 2), 'hhea'
// and 'hmtx' (advances), 'GSUB' or 'mort' (vertical forms). Tables are found
// by the font-file reader the engine's font program uses (engine/text/sfnt)
// once the file's table directory is known to lie inside the file; every
// field is read within its table, and a short or damaged table reads as
// nothing, never past the file.
#pragma once

#include "platform/big_endian.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvipdf::fonttables {

// Bytes of one table with big-endian reads checked against its length.
using Table = velmo::BigEndianReader;

// A font file in memory and the face the graphics engine numbers (1 and 2
// the first font of a collection, 3 and 4 the second, 0 a single font).
class FontFile {
public:
    FontFile(const void* data, std::uint32_t size, std::int32_t face);
    // The table by its tag ("cmap"), or nothing when the file has none or its
    // directory or the table does not lie inside the file.
    std::optional<Table> table(const char (&tag)[5]) const;

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::int32_t face_;
    bool directoryOk_;
};

// UTF-16 text to the system's ANSI code page.
using ToAnsi = std::function<std::string(const std::u16string&)>;

// The PostScript name of a 'name' table ("" when it has none); nothing when
// the table is damaged.
std::optional<std::string> postScriptName(const Table& name, const ToAnsi& toAnsi);

// Character to glyph by the subtable of platform 3 (encoding 1, else 0,
// else 3); formats 4 and 2.
class CharMap {
public:
    // Nothing when the table has no such subtable, another format, or is damaged.
    static std::optional<CharMap> choose(const Table& cmap, ToAnsi toAnsi);
    // Glyph 0 for a character outside every segment; nothing when the glyph
    // data lies outside the table.
    std::optional<std::uint16_t> glyph(char16_t character) const;

private:
    std::optional<std::uint16_t> format4(std::uint32_t code) const;
    std::optional<std::uint16_t> format2(std::uint32_t code) const;

    Table sub_;
    std::uint16_t format_ = 0;
    bool throughAnsi_ = false;
    ToAnsi toAnsi_;
};

// The vertical forms of glyphs: the single substitutions of 'GSUB' (those of
// its vertical features when it names them), else the pairs of 'mort'.
class VerticalForms {
public:
    // Nothing when the table is damaged.
    static std::optional<VerticalForms> fromGsub(const Table& gsub);
    static std::optional<VerticalForms> fromMort(const Table& mort);
    std::uint16_t apply(std::uint16_t glyph) const;

private:
    bool add(std::uint32_t glyph, std::uint32_t substitute);

    std::vector<std::uint16_t> substitutes_ = std::vector<std::uint16_t>(65536, 0);  // 0: none; the first found wins
    std::size_t budget_ = 1u << 20;  // glyphs a real table covers, with room to spare
};

// Advance widths in thousandths of an em from 'hmtx'.
class Advances {
public:
    // Nothing when 'hhea' is short, or 'hmtx' shorter than its metrics.
    static std::optional<Advances> read(const Table& hhea, const Table& hmtx, int unitsPerEm, bool fixedPitch);
    std::int16_t width(std::uint16_t glyph) const;

private:
    Table hmtx_;
    std::uint16_t metrics_ = 0;
    int unitsPerEm_ = 1000;
    bool fixedPitch_ = false;
};

// Whether the font's licence forbids embedding it ('OS/2' fsType: restricted
// licence embedding without a looser permission, or bitmap embedding only).
// A font without the table, or with a short one, does not forbid it.
bool embeddingForbidden(const std::optional<Table>& os2);

// numberOfHMetrics of 'hhea' (byte 34); nothing when the table is short.
std::optional<std::uint16_t> horizontalMetricCount(const Table& hhea);

}  // namespace korvipdf::fonttables
