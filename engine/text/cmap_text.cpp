/*
 * Builds two independent pieces of font syntax as strings: a ToUnicode CMap from a list of glyph
 * placements, and a /W width array from width callbacks. Nothing is written to a file here; the
 * caller places the text in the font's objects.
 */
#include "engine/text/cmap_text.h"

#include <cstdio>

namespace korvi {

namespace {

// A piece longer than 63 characters is cut to fit the buffer, so longer fixed text is added with
// += instead.
template <typename... Args>
void append(std::string& out, const char* format, Args... args) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

// Readers need at most 100 mappings in one bfchar block.
constexpr std::size_t kBlock = 100;

}  // namespace

std::string toUnicodeCMap(std::int32_t index, std::span<const GlyphPlacement> used) {
    std::string out = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <<\r\n";
    append(out, "/Registry (TT%d+0) /Ordering (T42UV) /Supplement 0 >> def\r\n", index);
    append(out, "/CMapName /TT%d+0 def\r\n", index);
    out += "/CMapType 2 def\r\n";
    // Every code is two bytes: the whole two-byte range, so that no glyph code
    // falls outside it whatever the first and last glyphs are.
    if (!used.empty()) out += "1 begincodespacerange <0000> <FFFF> endcodespacerange\r\n";
    // 250 glyphs give blocks of 100, 100 and 50; an empty list gives none.
    for (std::size_t start = 0; start < used.size(); start += kBlock) {
        const std::size_t end = std::min(used.size(), start + kBlock);
        append(out, "%d beginbfchar\r\n", static_cast<int>(end - start));
        for (std::size_t k = start; k < end; ++k) append(out, "<%04x> <%04X>\r\n", used[k].glyph, used[k].unicode);
        out += "endbfchar\r\n";
    }
    out += "endcmap CMapName currentdict /CMap defineresource pop end end\r\n";
    return out;
}

std::string fixedWidths(std::uint8_t charSet, const WidthOf& unicodeWidth, const WidthOf& codeWidth) {
    std::string out;
    if (charSet == 128) {
        struct Row {
            const char* start;
            unsigned first;
            unsigned count;
        };
        // Each row names its first CID, then the first code and the number of codes: the second
        // covers CIDs 633 to 695 with the 63 codes from 33088.
        static constexpr Row kRows[] = {{"326 [", 160, 64},  {"633 [", 33088, 63}, {"771 [", 33264, 8},
                                        {"780 [", 33359, 10}, {"790 [", 33376, 26}, {"816 [", 33409, 26},
                                        {"842 [", 33439, 83}, {"925 [", 33344, 63}, {"988 [", 33664, 23}};
        out += "/W [1 [";
        // These 95 characters are CIDs 1 to 95.
        for (unsigned c = 0x20; c <= 0x7E; ++c) append(out, "%d ", unicodeWidth(c));
        out += "]\r\n";
        for (const Row& row : kRows) {
            out += row.start;
            for (unsigned k = 0; k < row.count; ++k) append(out, "%d ", codeWidth(row.first + k));
            // The last row also closes the /W array and the font dictionary, which the caller must
            // have opened.
            out += &row == &kRows[std::size(kRows) - 1] ? "] ]\r\n>>\r\n" : "]\r\n";
        }
        return out;
    }
    out += "/W [814 [";
    // The 94 codes fill CIDs 814 to 907. The blank follows in the range form, first CID, last CID
    // and width, for CID 7716 alone.
    for (unsigned c = 33; c <= 126; ++c) append(out, "%d ", codeWidth(c));
    out += "] 7716 7716 ";
    append(out, "%d ", codeWidth(32));
    out += "]\r\n>>\r\n";
    return out;
}

}  // namespace korvi
