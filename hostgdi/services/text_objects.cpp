/*
 * Builds the font and string objects for a text drawing call and answers the driver's questions
 * about them. The constructors do the preparation, packing font facts into one metrics block and
 * pairing glyphs with positions, and then register the object by address. The services find the
 * object again from the driver's pointer and hand out pointers into its storage, so what they
 * return lasts no longer than the object. Glyph outlines are made on request through the font's
 * `outline` callback. A separate service converts UTF-16 text to ANSI bytes.
 */
#include "hostgdi/services/text_objects.h"

#include "hostgdi/services/live_objects.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

namespace hostgdi {
namespace {

// A new one for every font object: the driver keeps what it read of a
// realization by it.
ULONG nextFontId = 0;

HostFont* fontOf(FONTOBJ* pfo) { return LiveObjects<HostFont>::all().find(pfo); }

HostString* stringOf(STROBJ* pstro) { return LiveObjects<HostString>::all().find(pstro); }

// Appends NUL-terminated UTF-16 text and gives its offset from the start.
PTRDIFF appendName(std::vector<std::uint8_t>& record, const std::u16string& name) {
    const std::size_t at = record.size();
    // The zero fill supplies the terminator. A five-letter name takes 12 bytes, so the next name
    // starts 12 bytes further on.
    record.resize(at + (name.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(record.data() + at, name.data(), name.size() * sizeof(char16_t));
    return static_cast<PTRDIFF>(at);
}

}  // namespace

HostFont::HostFont(std::shared_ptr<const std::vector<std::uint8_t>> fileBytes, ULONG faceIndex,
                   const FontFacts& facts, FLONG simulations, const XFORML& notionalToDevice)
    : file(std::move(fileBytes)) {
    // Filled as a local and copied in last, because the name offsets and total size are known only
    // after the names are appended, and each append may move the block.
    IFIMETRICS ifi{};
    ifi.jWinCharSet = facts.charSet;
    ifi.jWinPitchAndFamily = facts.pitchAndFamily;
    ifi.usWinWeight = facts.weight;
    ifi.fsSelection = facts.selection;
    ifi.flInfo = facts.info;
    ifi.fwdUnitsPerEm = facts.unitsPerEm;
    ifi.fwdWinAscender = facts.winAscender;
    ifi.fwdWinDescender = facts.winDescender;
    ifi.fwdAveCharWidth = facts.averageWidth;
    // Reserves the structure's place at the front, so the names land behind it and their offsets
    // count from its start.
    metrics.resize(sizeof ifi);
    ifi.dpwszFamilyName = appendName(metrics, facts.familyName);
    ifi.dpwszFaceName = appendName(metrics, facts.faceName);
    ifi.dpwszStyleName = ifi.dpwszUniqueName = ifi.dpwszFaceName;
    ifi.cjThis = static_cast<ULONG>(metrics.size());
    std::memcpy(metrics.data(), &ifi, sizeof ifi);
    xform.m = notionalToDevice;
    fo.iUniq = ++nextFontId;
    fo.iFace = faceIndex;
    fo.flFontType = FO_TYPE_TRUETYPE | simulations;
    // Registered last: if something above throws, the destructor does not run and no dead address
    // stays in the set.
    LiveObjects<HostFont>::all().add(this);
}

HostFont::~HostFont() { LiveObjects<HostFont>::all().remove(this); }

HostString::HostString(std::u16string characters, std::vector<HGLYPH> glyphs, std::vector<POINTL> origins,
                       bool glyphIndices, bool exposePositions)
    : text(std::move(characters)) {
    // The shorter of text and origins decides: 5 characters with 3 origins give 3 positions. A
    // character without a glyph uses its own code in the glyph's place.
    positions.resize(std::min(text.size(), origins.size()));
    for (std::size_t k = 0; k < positions.size(); ++k)
        positions[k] = GLYPHPOS{k < glyphs.size() ? glyphs[k] : text[k], nullptr, origins[k]};
    so.cGlyphs = static_cast<ULONG>(positions.size());
    so.flAccel = glyphIndices ? SO_GLYPHINDEX_TEXTOUT : 0;
    // With null here the driver has to fetch the positions through STROBJ_bEnum.
    so.pgp = exposePositions && !positions.empty() ? positions.data() : nullptr;
    so.pwszOrg = text.empty() ? nullptr : text.data();
    if (!positions.empty()) {
        RECTL& b = so.rclBkGround;
        // Starts from the first origin so that (0,0) is not drawn in. The rectangle encloses the
        // origins only, not the extent of the glyphs.
        b = RECTL{positions[0].ptl.x, positions[0].ptl.y, positions[0].ptl.x, positions[0].ptl.y};
        for (const GLYPHPOS& g : positions) {
            b.left = std::min(b.left, g.ptl.x);
            b.top = std::min(b.top, g.ptl.y);
            b.right = std::max(b.right, g.ptl.x);
            b.bottom = std::max(b.bottom, g.ptl.y);
        }
    }
    LiveObjects<HostString>::all().add(this);
}

HostString::~HostString() { LiveObjects<HostString>::all().remove(this); }

}  // namespace hostgdi

using namespace hostgdi;

extern "C" {

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    HostFont* font = fontOf(pfo);
    if (pcjFile) *pcjFile = 0;
    if (!font || !font->file || font->file->empty()) return nullptr;
    if (pcjFile) *pcjFile = static_cast<ULONG>(font->file->size());
    // The file bytes are shared and held as const, so the driver may only read them.
    return const_cast<std::uint8_t*>(font->file->data());
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    HostFont* font = fontOf(pfo);
    return font ? reinterpret_cast<IFIMETRICS*>(font->metrics.data()) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    HostFont* font = fontOf(pfo);
    return font ? &font->xform.xo : nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    HostFont* font = fontOf(pfo);
    if (ppvGlyph) *ppvGlyph = nullptr;
    // Serves one glyph per call and only as an outline; other requests give 0 with *ppvGlyph
    // already null.
    if (!font || iMode != FO_PATHOBJ || cGlyph != 1 || !phg || !ppvGlyph || !font->outline) return 0;
    // The path and glyph record are reused, so the previous call's result is overwritten. finish()
    // must follow the callback, as it sets the flags and curve count from the new figures.
    font->glyphPath.clear();
    if (!font->outline(*phg, font->glyphPath)) return 0;
    font->glyphPath.finish();
    font->glyphData = GLYPHDATA{};
    font->glyphData.gdf.ppo = &font->glyphPath.po;
    font->glyphData.hg = *phg;
    *ppvGlyph = &font->glyphData;
    return 1;
}

void STROBJ_vEnumStart(STROBJ* pstro) {
    if (HostString* s = stringOf(pstro)) s->enumAt = 0;
}

// The positions in batches of at most 64, as the graphics engine hands them
// out; TRUE while more follow.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    HostString* s = stringOf(pstro);
    if (pc) *pc = 0;
    if (ppgpos) *ppgpos = nullptr;
    if (!s || !pc || !ppgpos) return FALSE;
    // enumAt never passes the end, so the subtraction cannot wrap. 150 positions come as 64, 64
    // and 22, the last batch together with FALSE, so the caller must use a batch before testing
    // the result.
    const std::size_t n = std::min<std::size_t>(64, s->positions.size() - s->enumAt);
    *pc = static_cast<ULONG>(n);
    *ppgpos = n ? s->positions.data() + s->enumAt : nullptr;
    s->enumAt += n;
    return s->enumAt < s->positions.size() ? TRUE : FALSE;
}

void EngUnicodeToMultiByteN(char* multiByte, ULONG maxBytes, ULONG* bytesWritten, WCHAR* unicode,
                            ULONG unicodeBytes) {
    if (bytesWritten) *bytesWritten = 0;
    if (!multiByte || !unicode) return;
    try {
        // unicodeBytes counts bytes, not characters, and an odd last byte is dropped by the
        // division.
        const std::string ansi = platform::toAnsi(WStringView(unicode, unicodeBytes / sizeof(WCHAR)));
        // Output that does not fit is cut at maxBytes, and no terminator is added. The caller
        // learns the length from bytesWritten, which stays 0 if the conversion throws.
        const std::size_t n = std::min<std::size_t>(ansi.size(), maxBytes);
        std::memcpy(multiByte, ansi.data(), n);
        if (bytesWritten) *bytesWritten = static_cast<ULONG>(n);
    } catch (...) {
    }
}

}  // extern "C"
