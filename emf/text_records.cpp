// The player's text records: fonts (EXTCREATEFONTINDIRECTW in every form,
// which all begin with a LOGFONTW), the text state (alignment, colour,
// justification) and strings (EXTTEXTOUTW/A, POLYTEXTOUTW/A, with their
// advance arrays and glyph-index strings, and SMALLTEXTOUT). Every size,
// offset and count is checked against the record.
#include "emf/record_handlers.h"

#include "platform/codepage.h"

#include <cstring>

namespace emf {
namespace {

constexpr std::uint32_t ETO_NO_RECT = 0x100;
constexpr std::uint32_t ETO_SMALL_CHARS = 0x200;  // one byte a character: the low byte of its UTF-16 unit
constexpr std::size_t kLogFontSize = 92;
constexpr std::size_t kTextWithRect = 40;  // an EMRTEXT with its rectangle

// `count` characters of `unit` bytes (2: UTF-16, 1: the Windows Latin code page).
bool readChars(const RecordReader& r, std::size_t at, std::uint32_t count, int unit, std::u16string& chars) {
    if (count > r.size() / unit || !r.has(at, std::size_t{count} * unit)) return false;
    chars.assign(count, u'\0');
    const std::uint8_t* from = r.bytes().data() + at;  // within the record, checked above
    for (std::size_t k = 0; k < count; ++k) {
        if (unit == 2) {
            chars[k] = static_cast<char16_t>(from[2 * k] | from[2 * k + 1] << 8);
        } else {
            const char16_t c = platform::fromCodePage(0, from[k]);
            chars[k] = c ? c : u'?';
        }
    }
    return true;
}

// EMR_SMALLTEXTOUT: a string at a point with no advance array; its rectangle
// only without ETO_NO_RECT, its characters one byte each with
// ETO_SMALL_CHARS (the low bytes of UTF-16 units, not code-page bytes).
bool smallText(Playback& p, const RecordReader& r) {
    std::int32_t x, y;
    std::uint32_t count, options;
    if (!r.i32(8, x) || !r.i32(12, y) || !r.u32(16, count) || !r.u32(20, options)) return false;
    const bool hasRect = !(options & ETO_NO_RECT);
    RECTL rect{};
    if (hasRect && (!r.i32(36, rect.left) || !r.i32(40, rect.top) || !r.i32(44, rect.right) || !r.i32(48, rect.bottom)))
        return false;
    const std::size_t at = hasRect ? 52 : 36;
    std::u16string chars;
    if (options & ETO_SMALL_CHARS) {
        if (count > r.size() || !r.has(at, count)) return false;
        chars.resize(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint8_t byte;
            r.u8(at + k, byte);
            chars[k] = byte;
        }
    } else if (!readChars(r, at, count, 2, chars)) {
        return false;
    }
    if (count == 0 && !(hasRect && (options & hostgdi::ETO_OPAQUE))) return true;
    p.dc.extTextOut({double(x), double(y)}, options & ~(ETO_NO_RECT | ETO_SMALL_CHARS), hasRect ? &rect : nullptr,
                    chars, {});
    return true;
}

// One EMRTEXT at `at`; `wide` for UTF-16 strings.
bool text(hostgdi::DrawingContext& dc, const RecordReader& r, std::size_t at, bool wide) {
    std::int32_t x, y;
    std::uint32_t count, stringAt, options, dxAt;
    if (!r.i32(at, x) || !r.i32(at + 4, y) || !r.u32(at + 8, count) || !r.u32(at + 12, stringAt) ||
        !r.u32(at + 16, options))
        return false;
    const bool hasRect = !(options & ETO_NO_RECT);
    RECTL rect{};
    if (hasRect && (!r.i32(at + 20, rect.left) || !r.i32(at + 24, rect.top) || !r.i32(at + 28, rect.right) ||
                    !r.i32(at + 32, rect.bottom)))
        return false;
    if (!r.u32(at + (hasRect ? 36 : 20), dxAt)) return false;
    if (count == 0) {
        if (hasRect && (options & hostgdi::ETO_OPAQUE)) dc.extTextOut({double(x), double(y)}, options, &rect, {}, {});
        return true;
    }
    std::u16string chars;
    if (!readChars(r, stringAt, count, wide ? 2 : 1, chars)) return false;
    // The advances: one per glyph, or an x and a y with ETO_PDY; none when
    // the record has no array (offset 0).
    std::vector<hostgdi::PointD> advances;
    if (dxAt != 0) {
        const bool pairs = (options & hostgdi::ETO_PDY) != 0;
        const std::size_t values = std::size_t{count} * (pairs ? 2 : 1);
        if (values > r.size() / 4 || !r.has(dxAt, values * 4)) return false;
        advances.resize(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            std::int32_t dx = 0, dy = 0;
            r.i32(dxAt + 4 * std::size_t{k} * (pairs ? 2 : 1), dx);
            if (pairs) r.i32(dxAt + 8 * std::size_t{k} + 4, dy);
            advances[k] = {double(dx), double(dy)};
        }
    }
    dc.extTextOut({double(x), double(y)}, options & ~ETO_NO_RECT, hasRect ? &rect : nullptr, chars, advances);
    return true;
}

// EXTCREATEFONTINDIRECTW: every form (LOGFONTW, ENUMLOGFONTEXW,
// ENUMLOGFONTEXDVW) begins with the LOGFONTW.
bool createFont(Playback& p, const RecordReader& r) {
    std::uint32_t handle, u;
    if (!r.u32(8, handle) || !r.has(12, kLogFontSize)) return false;
    LOGFONTW lf{};
    std::int32_t fields[5];
    for (int k = 0; k < 5; ++k) r.i32(12 + 4 * k, fields[k]);
    lf.lfHeight = fields[0], lf.lfWidth = fields[1], lf.lfEscapement = fields[2];
    lf.lfOrientation = fields[3], lf.lfWeight = fields[4];
    std::uint32_t bytes, bytes2;
    r.u32(32, bytes), r.u32(36, bytes2);
    lf.lfItalic = bytes & 0xFF, lf.lfUnderline = (bytes >> 8) & 0xFF;
    lf.lfStrikeOut = (bytes >> 16) & 0xFF, lf.lfCharSet = bytes >> 24;
    lf.lfOutPrecision = bytes2 & 0xFF, lf.lfClipPrecision = (bytes2 >> 8) & 0xFF;
    lf.lfQuality = (bytes2 >> 16) & 0xFF, lf.lfPitchAndFamily = bytes2 >> 24;
    for (int k = 0; k < 32; k += 2) {
        r.u32(40 + 2 * k, u);
        lf.lfFaceName[k] = static_cast<WCHAR>(u & 0xFFFF);
        lf.lfFaceName[k + 1] = static_cast<WCHAR>(u >> 16);
    }
    lf.lfFaceName[31] = 0;
    return p.objects.keep(handle, lf, p.limits);
}

template <bool wide>
bool polyText(Playback& p, const RecordReader& r) {
    std::uint32_t count;
    if (!r.u32(36, count) || count > r.size() / kTextWithRect || !r.has(40, count * kTextWithRect)) return false;
    bool whole = true;
    for (std::uint32_t k = 0; k < count; ++k) whole = text(p.dc, r, 40 + kTextWithRect * k, wide) && whole;
    return whole;
}

constexpr RecordHandler kHandlers[] = {
    {EMR_SETTEXTALIGN,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t align;
         return r.u32(8, align) && (p.dc.setTextAlign(align), true);
     }},
    {EMR_SETTEXTCOLOR,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t colour;
         return r.u32(8, colour) && (p.dc.setTextColor(p.objects.resolve(colour)), true);
     }},
    {EMR_SETTEXTJUSTIFICATION,
     [](Playback& p, const RecordReader& r) {
         std::int32_t extra, breaks;
         return r.i32(8, extra) && r.i32(12, breaks) && (p.dc.setTextJustification(extra, breaks), true);
     }},
    {EMR_EXTCREATEFONTINDIRECTW, createFont},
    {EMR_EXTTEXTOUTA, [](Playback& p, const RecordReader& r) { return text(p.dc, r, 36, false); }},
    {EMR_EXTTEXTOUTW, [](Playback& p, const RecordReader& r) { return text(p.dc, r, 36, true); }},
    {EMR_SMALLTEXTOUT, smallText},
    {EMR_POLYTEXTOUTA, polyText<false>},
    {EMR_POLYTEXTOUTW, polyText<true>},
};

}  // namespace

std::span<const RecordHandler> textRecords() { return kHandlers; }

}  // namespace emf
