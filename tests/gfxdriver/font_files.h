// Font files for the text tests: the system's file of a face, and files
// rebuilt from one with tables replaced, removed or damaged.
#pragma once

#include "platform/fonts.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fonttest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t tagOf(const char* t) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
}

inline void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = std::uint8_t(v >> 8), b[at + 1] = std::uint8_t(v);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
inline std::uint32_t get16(const Bytes& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
inline std::uint32_t get32(const Bytes& b, std::size_t at) { return (get16(b, at) << 16) | get16(b, at + 2); }

// The whole file of the face fontconfig picks for a name.
inline Bytes systemFontFile(const char16_t* face) {
    platform::FontSpec spec;
    spec.faceName = face;
    const auto font = platform::SystemFont::create(spec);
    if (!font) return {};
    return font->data(0).value_or(Bytes{});
}

// The tables of a single-font file, by tag.
inline std::map<std::uint32_t, Bytes> tablesOf(const Bytes& file) {
    std::map<std::uint32_t, Bytes> out;
    const std::uint32_t count = get16(file, 4);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t at = 12 + 16 * k;
        const std::uint32_t offset = get32(file, at + 8), length = get32(file, at + 12);
        out[get32(file, at)] = Bytes(file.begin() + offset, file.begin() + offset + length);
    }
    return out;
}

// A single-font file of the tables, each at a four-byte boundary.
inline Bytes buildFont(const std::map<std::uint32_t, Bytes>& tables) {
    Bytes out;
    put32(out, 0, 0x00010000);
    put16(out, 4, static_cast<std::uint32_t>(tables.size()));
    put16(out, 6, 0), put16(out, 8, 0), put16(out, 10, 0);
    std::size_t offset = 12 + 16 * tables.size();
    std::size_t k = 0;
    for (const auto& [tag, bytes] : tables) {
        const std::size_t at = 12 + 16 * k++;
        put32(out, at, tag);
        put32(out, at + 4, 0);
        put32(out, at + 8, static_cast<std::uint32_t>(offset));
        put32(out, at + 12, static_cast<std::uint32_t>(bytes.size()));
        offset += (bytes.size() + 3) / 4 * 4;
    }
    out.resize(12 + 16 * tables.size());
    for (const auto& [tag, bytes] : tables) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// A 'cmap' of one (3, encoding) format-4 subtable mapping [first, last] to
// consecutive glyphs from `glyph` (by idDelta), plus the closing segment.
inline Bytes format4Cmap(std::uint16_t encoding, std::uint16_t first, std::uint16_t last, std::uint16_t glyph) {
    Bytes b;
    put16(b, 0, 0), put16(b, 2, 1);
    put16(b, 4, 3), put16(b, 6, encoding), put32(b, 8, 12);
    const std::size_t s = 12;
    put16(b, s, 4), put16(b, s + 2, 32), put16(b, s + 4, 0);
    put16(b, s + 6, 4), put16(b, s + 8, 4), put16(b, s + 10, 1), put16(b, s + 12, 0);
    put16(b, s + 14, last), put16(b, s + 16, 0xFFFF);   // end codes
    put16(b, s + 18, 0);                                 // pad
    put16(b, s + 20, first), put16(b, s + 22, 0xFFFF);  // start codes
    put16(b, s + 24, static_cast<std::uint16_t>(glyph - first)), put16(b, s + 26, 1);  // deltas
    put16(b, s + 28, 0), put16(b, s + 30, 0);           // range offsets
    return b;
}

// The font with its licence's embedding bits (OS/2 fsType) set to `fsType`
// and, when `family` is not empty, its family, full and PostScript names
// replaced (a 'name' table of Windows Unicode records only).
inline Bytes withLicence(const Bytes& file, std::uint16_t fsType, const std::u16string& family = {}) {
    auto tables = tablesOf(file);
    put16(tables[tagOf("OS/2")], 8, fsType);
    if (!family.empty()) {
        const std::u16string postScript = [&] {
            std::u16string p;
            for (char16_t c : family)
                if (c != u' ') p += c;
            return p;
        }();
        const std::pair<std::uint16_t, std::u16string> names[] = {
            {1, family}, {2, u"Regular"}, {4, family}, {6, postScript}};
        Bytes name;
        put16(name, 0, 0), put16(name, 2, 4), put16(name, 4, 6 + 12 * 4);
        Bytes strings;
        std::size_t k = 0;
        for (const auto& [id, text] : names) {
            const std::size_t at = 6 + 12 * k++;
            put16(name, at, 3), put16(name, at + 2, 1), put16(name, at + 4, 0x409), put16(name, at + 6, id);
            put16(name, at + 8, static_cast<std::uint32_t>(2 * text.size()));
            put16(name, at + 10, static_cast<std::uint32_t>(strings.size()));
            for (char16_t c : text) strings.push_back(static_cast<std::uint8_t>(c >> 8)), strings.push_back(c & 0xFF);
        }
        name.insert(name.end(), strings.begin(), strings.end());
        tables[tagOf("name")] = name;
    }
    return buildFont(tables);
}

}  // namespace fonttest
