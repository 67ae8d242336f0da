/*
 * Creates a GDI font from a spec and answers queries about it: raw table bytes, metrics and
 * character widths. The factory makes the font, then a memory device context, and selects one into
 * the other; the returned object owns both. Every query goes through that context, so it describes
 * the font GDI matched to the spec. A query that fails gives an empty optional.
 */
#include "platform/fonts.h"

#include <algorithm>

namespace platform {

namespace {

// A font selected into a screen-compatible device context.
class GdiFont final : public SystemFont {
public:
    GdiFont(HDC dc, HFONT font, HGDIOBJ previous) : dc_(dc), font_(font), previous_(previous) {}
    // GDI does not delete a font that is still selected into a context, so the previous one goes
    // back first.
    ~GdiFont() override {
        ::SelectObject(dc_, previous_);
        ::DeleteObject(font_);
        ::DeleteDC(dc_);
    }

    // The tag comes with its first letter in the high byte, so 'head', 0x68656164, is passed on as
    // 0x64616568.
    std::optional<std::vector<std::uint8_t>> data(std::uint32_t tag) override {
        // Table 0 of one face of a collection starts at that face's table
        // directory, not at the file's start: the whole file is 'ttcf'.
        if (tag == 0) {
            // This read fails for a font that is not in a collection, and table 0 is then the
            // whole file.
            if (auto collection = read(kCollectionTag)) return collection;
            return read(0);
        }
        // GetFontData takes the tag as it lies in the file, read little-endian.
        return read(((tag >> 24) & 0xFF) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | ((tag << 24) & 0xFF000000u));
    }

    std::optional<FontMetrics> metrics() override {
        // The record is followed by strings of varying length, so a first call asks for the size;
        // it is 0 for a font without outlines.
        const UINT size = ::GetOutlineTextMetricsW(dc_, 0, nullptr);
        if (size == 0) return std::nullopt;
        std::vector<std::uint8_t> buffer(size);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (::GetOutlineTextMetricsW(dc_, size, otm) == 0) return std::nullopt;
        const TEXTMETRICW& tm = otm->otmTextMetrics;
        FontMetrics m;
        m.ascent = tm.tmAscent;
        m.descent = tm.tmDescent;
        m.internalLeading = tm.tmInternalLeading;
        m.externalLeading = tm.tmExternalLeading;
        m.averageWidth = tm.tmAveCharWidth;
        m.maximumWidth = tm.tmMaxCharWidth;
        m.digitizedAspectX = tm.tmDigitizedAspectX;
        m.digitizedAspectY = tm.tmDigitizedAspectY;
        m.italicAngle = otm->otmItalicAngle;
        return m;
    }

    std::optional<int> charWidth(char16_t character) override {
        ABC abc;
        if (!::GetCharABCWidthsW(dc_, character, character, &abc)) return std::nullopt;
        // The advance is the sum of all three parts. A and C can be negative: -1, 8 and 1 give 8.
        return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }

    std::optional<int> codeWidth(unsigned, unsigned code) override {
        // The font's own character set decides the code page of the A form.
        ABC abc;
        if (!::GetCharABCWidthsA(dc_, code, code, &abc)) return std::nullopt;
        return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }

private:
    static constexpr DWORD kCollectionTag = 0x66637474;  // 'ttcf', read little-endian

    std::optional<std::vector<std::uint8_t>> read(DWORD table) {
        const DWORD length = ::GetFontData(dc_, table, 0, nullptr, 0);
        if (length == GDI_ERROR || length == 0) return std::nullopt;
        std::vector<std::uint8_t> bytes(length);
        if (::GetFontData(dc_, table, 0, bytes.data(), length) != length) return std::nullopt;
        return bytes;
    }

    HDC dc_;
    HFONT font_;
    HGDIOBJ previous_;
};

}  // namespace

std::unique_ptr<SystemFont> SystemFont::create(const FontSpec& spec) {
    LOGFONTW lf{};
    lf.lfHeight = spec.height;
    lf.lfWeight = spec.weight;
    lf.lfItalic = spec.italic ? 1 : 0;
    lf.lfCharSet = spec.charSet;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = spec.pitchAndFamily;
    // At most 31 characters are copied, and the zeroed record supplies the NUL.
    const std::size_t n = std::min<std::size_t>(spec.faceName.size(), LF_FACESIZE - 1);
    for (std::size_t i = 0; i < n; ++i) lf.lfFaceName[i] = static_cast<wchar_t>(spec.faceName[i]);
    HFONT font = ::CreateFontIndirectW(&lf);
    if (!font) return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc) {
        ::DeleteObject(font);
        return nullptr;
    }
    HGDIOBJ previous = ::SelectObject(dc, font);
    return std::make_unique<GdiFont>(dc, font, previous);
}

}  // namespace platform
