// A font selected through GDI, read as the graphics driver reads it to lay
// out a run: glyph indices, advances, units per em, ascender. Kept apart from
// korvicore.h, which cannot be included beside <windows.h>.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gditest {

class GdiFace {
public:
    GdiFace(const std::wstring& faceName, int charSet);
    ~GdiFace();
    GdiFace(const GdiFace&) = delete;
    GdiFace& operator=(const GdiFace&) = delete;

    // False when GDI gave another face than the one asked for.
    bool ok() const;
    std::wstring selectedFace() const;
    std::uint16_t glyph(wchar_t c) const;  // 0 for a character the font lacks
    std::uint16_t advance(std::uint16_t glyph) const;  // thousandths of an em
    std::int16_t unitsPerEm() const;
    std::int16_t ascender() const;  // design units, from 'hhea'

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gditest
