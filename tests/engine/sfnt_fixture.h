// Small TrueType files built in memory for the font reader's tests: any set
// of tables, glyph data for 'glyf' and 'loca', and composite glyphs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sfnttest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
inline std::uint16_t get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }

// A simple glyph: one contour, a distinctive byte pattern after the header.
inline Bytes simpleGlyph(std::uint8_t mark) {
    Bytes g;
    put16(g, 1);  // one contour
    for (int k = 0; k < 4; ++k) put16(g, mark);
    for (int k = 0; k < 6; ++k) g.push_back(mark);
    return g;
}

// A composite glyph of the given components (byte arguments, no scale).
inline Bytes compositeGlyph(const std::vector<std::uint16_t>& parts) {
    Bytes g;
    put16(g, 0xFFFF);  // -1 contours
    for (int k = 0; k < 4; ++k) put16(g, 0);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        put16(g, k + 1 < parts.size() ? 0x0020 : 0);
        put16(g, parts[k]);
        g.push_back(0);
        g.push_back(0);
    }
    return g;
}

struct GlyphData {
    Bytes glyf;
    Bytes loca;
};

// 'glyf' and 'loca' (short or long offsets) for these glyphs.
inline GlyphData glyphTables(const std::vector<Bytes>& glyphs, bool longOffsets) {
    GlyphData out;
    auto offset = [&](std::size_t v) { longOffsets ? put32(out.loca, v) : put16(out.loca, v / 2); };
    for (const Bytes& g : glyphs) {
        offset(out.glyf.size());
        out.glyf.insert(out.glyf.end(), g.begin(), g.end());
        if (out.glyf.size() % 2) out.glyf.push_back(0);
    }
    offset(out.glyf.size());
    return out;
}

inline Bytes headTable(bool longOffsets) {
    Bytes h(54, 0);
    h[1] = 1;  // version 1.0
    h[18] = 0x04;  // unitsPerEm 1024
    h[51] = longOffsets ? 1 : 0;
    return h;
}

inline Bytes maxpTable(std::uint16_t numGlyphs) {
    Bytes m;
    put32(m, 0x00005000);
    put16(m, numGlyphs);
    return m;
}

// An sfnt file of these tables (tags of four characters), in tag order.
inline Bytes fontFile(const std::map<std::string, Bytes>& tables) {
    Bytes out;
    put32(out, 0x00010000);
    put16(out, tables.size());
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
        put32(out, 0);
        put32(out, offset);
        put32(out, data.size());
        offset += (data.size() + 3) & ~std::size_t{3};
    }
    for (const auto& [tag, data] : tables) {
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    }
    return out;
}

// A collection of these fonts.
inline Bytes collection(const std::vector<Bytes>& fonts) {
    Bytes out;
    put32(out, 0x74746366);  // "ttcf"
    put32(out, 0x00010000);
    put32(out, fonts.size());
    std::size_t offset = 12 + 4 * fonts.size();
    std::vector<std::size_t> starts;
    for (const Bytes& f : fonts) {
        put32(out, offset);
        starts.push_back(offset);
        offset += f.size();
    }
    for (std::size_t k = 0; k < fonts.size(); ++k) {
        Bytes f = fonts[k];
        // Table offsets in a collection count from the start of the file.
        const std::uint16_t n = get16(f, 4);
        for (std::uint16_t t = 0; t < n; ++t) {
            const std::size_t at = 12 + 16 * t + 8;
            const std::uint32_t moved = get32(f, at) + static_cast<std::uint32_t>(starts[k]);
            f[at] = moved >> 24, f[at + 1] = moved >> 16, f[at + 2] = moved >> 8, f[at + 3] = moved;
        }
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace sfnttest
