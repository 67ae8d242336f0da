/*
 * Creates a memory device context and selects the font at a provisional height to learn its units
 * per em. It then selects the font again at that height, so that GDI's widths come out in design
 * units. The queries read the font currently selected in that context, and Impl owns the context
 * and the font and frees both.
 */
#include "tests/engine/win32/gdi_face.h"

#include <windows.h>

#include <cmath>
#include <vector>

namespace gditest {

namespace {

// GetFontData takes the tag as it lies in the file, read little-endian.
constexpr DWORD kHead = 0x64616568;  // 'head'
constexpr DWORD kHhea = 0x61656868;  // 'hhea'

// Font tables store integers high byte first: the bytes 0x08 0x00 give 2048. A missing table or a
// short read gives 0, which the constructor and ok() take as no usable font.
std::int16_t tableInt16(HDC dc, DWORD table, DWORD offset) {
    std::uint8_t b[2] = {};
    if (::GetFontData(dc, table, offset, b, 2) != 2) return 0;
    return static_cast<std::int16_t>(b[0] << 8 | b[1]);
}

HFONT createFont(const std::wstring& faceName, int charSet, int height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    faceName.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return ::CreateFontIndirectW(&lf);
}

}  // namespace

struct GdiFace::Impl {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
    std::wstring asked;
    std::int16_t unitsPerEm = 0;

    // The first object replaced is kept for the destructor. The former font is deleted after the
    // new one has taken its place, because a font must not be deleted while it is selected.
    void select(HFONT f) {
        HGDIOBJ old = ::SelectObject(dc, f);
        if (!previous) previous = old;
        if (font) ::DeleteObject(font);
        font = f;
    }
    ~Impl() {
        if (previous) ::SelectObject(dc, previous);
        if (font) ::DeleteObject(font);
        if (dc) ::DeleteDC(dc);
    }
};

GdiFace::GdiFace(const std::wstring& faceName, int charSet) : impl_(std::make_unique<Impl>()) {
    impl_->asked = faceName;
    impl_->dc = ::CreateCompatibleDC(nullptr);
    impl_->select(createFont(faceName, charSet, -1000));
    impl_->unitsPerEm = tableInt16(impl_->dc, kHead, 18);
    // At a height of one em in design units, GDI's widths are design units.
    if (impl_->unitsPerEm > 0) impl_->select(createFont(faceName, charSet, -impl_->unitsPerEm));
}

GdiFace::~GdiFace() = default;

std::wstring GdiFace::selectedFace() const {
    wchar_t name[LF_FACESIZE] = {};
    ::GetTextFaceW(impl_->dc, LF_FACESIZE, name);
    return name;
}

bool GdiFace::ok() const { return impl_->unitsPerEm > 0 && selectedFace() == impl_->asked; }

std::uint16_t GdiFace::glyph(wchar_t c) const {
    WORD index = 0;
    if (::GetGlyphIndicesW(impl_->dc, &c, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR || index == 0xFFFF)
        return 0;
    return index;
}

std::uint16_t GdiFace::advance(std::uint16_t glyph) const {
    ABC abc{};
    if (impl_->unitsPerEm <= 0 || !::GetCharABCWidthsI(impl_->dc, glyph, 1, nullptr, &abc)) return 0;
    const int width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    // A width of 1024 in a font of 2048 units per em gives 500.
    return static_cast<std::uint16_t>(std::lround(width * 1000.0 / impl_->unitsPerEm));
}

std::int16_t GdiFace::unitsPerEm() const { return impl_->unitsPerEm; }

std::int16_t GdiFace::ascender() const { return tableInt16(impl_->dc, kHhea, 4); }

}  // namespace gditest
