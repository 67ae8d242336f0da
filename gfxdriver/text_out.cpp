// DrvTextOut: a string of the graphics engine becomes one engine text run.
// The font is described to the engine (FontRequest) with its embed decision,
// each glyph's index and advance come from the font file's own tables, and
// the positions are converted to points.
#include "common/driver_devmode.h"
#include "common/string_pool.h"
#include "gfxdriver/draw_pieces.h"
#include "gfxdriver/font_cache.h"
#include "gfxdriver/font_tables.h"
#include "gfxdriver/text_out.h"
#include "platform/entry_guard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using fonttables::Advances;
using fonttables::CharMap;
using fonttables::FontFile;
using fonttables::Table;
using fonttables::VerticalForms;

namespace {

constexpr BYTE kSymbolCharSet = 2;

// The engine writes every single-byte font but a symbol font in the Windows
// Latin encoding, so text of any other single-byte character set (Greek,
// Cyrillic, Central European...) is coded as Latin text is: by its Latin
// codes, or by Unicode when a character has none. Without this its codes
// would all be 0 and its characters lost.
bool codedAsLatin(BYTE charSet) {
    switch (charSet) {
        case kSymbolCharSet:
        case 128: case 129: case 134: case 136:  // two-byte code pages
            return false;
        default:
            return true;
    }
}

std::string engineToAnsi(const std::u16string& text) {
    std::string out(text.size() * 2 + 2, '\0');
    ULONG written = 0;
    std::u16string copy = text;  // the service takes a writable pointer
    EngUnicodeToMultiByteN(out.data(), static_cast<ULONG>(out.size()), &written,
                           reinterpret_cast<PWSTR>(copy.data()), static_cast<ULONG>(copy.size() * sizeof(char16_t)));
    out.resize(written);
    return out;
}

const WCHAR* metricsName(const IFIMETRICS& ifi, PTRDIFF offset) {
    static const WCHAR kNone[1] = {0};
    if (offset <= 0 || static_cast<ULONG>(offset) >= ifi.cjThis) return kNone;
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(&ifi) + offset);
}

std::u16string nameText(const WCHAR* name) {
    std::u16string out;
    for (; *name && out.size() < 255; ++name) out += static_cast<char16_t>(*name);
    return out;
}

// Writes the block's close on every path out, exceptions included.
class TextBlock {
public:
    explicit TextBlock(DriverDevice& device) : device_(device) { openBlock(device_, BlockKind::Text); }
    ~TextBlock() { closeBlock(device_, BlockKind::Text); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

private:
    DriverDevice& device_;
};

// The tables of one font for one call.
struct FontTables {
    std::optional<CharMap> charMap;
    std::optional<Advances> advances;
    std::optional<VerticalForms> vertical;  // only for a vertical face
};

// Fills the node's tables for the codes [from, to).
bool fillNode(FontCache& node, const FontTables& t, std::uint32_t from, std::uint32_t to) {
    node.glyphs.resize(to);
    node.glyphsVertical.resize(to);
    for (std::uint32_t c = from; c < to; ++c) {
        const auto g = t.charMap->glyph(static_cast<char16_t>(c));
        if (!g) return false;
        node.glyphs[c] = *g;
        node.glyphsVertical[c] = t.vertical ? t.vertical->apply(*g) : *g;
        if (c < 256) {
            node.widths[c] = t.advances->width(node.glyphs[c]);
            node.widthsVertical[c] = t.advances->width(node.glyphsVertical[c]);
        }
    }
    return true;
}

FontCache* findNode(DriverDevice& device, const char* name) {
    for (FontCache* n = device.fontCache; n; n = n->next)
        if (std::strcmp(n->name, name) == 0) return n;
    return nullptr;
}

FontCache* createNode(DriverDevice& device, const char* name, const FontTables& t) {
    auto node = std::make_unique<FontCache>();
    std::snprintf(node->name, sizeof node->name, "%s", name);
    if (!fillNode(*node, t, 0, 256)) return nullptr;
    FontCache** tail = &device.fontCache;
    while (*tail) tail = &(*tail)->next;
    *tail = node.release();
    return *tail;
}

// Both glyph tables over all 65536 codes, and the code of each glyph.
bool makeFull(FontCache& node, const FontTables& t) {
    if (node.full) return true;
    if (!fillNode(node, t, 256, 65536)) return false;
    node.codeOfGlyph.assign(65536, 0);
    node.codeOfGlyphVertical.assign(65536, 0);
    for (std::uint32_t c = 65536; c-- > 0;) {  // downward, so the smallest code stays
        node.codeOfGlyph[node.glyphs[c]] = static_cast<std::uint16_t>(c);
        node.codeOfGlyphVertical[node.glyphsVertical[c]] = static_cast<std::uint16_t>(c);
    }
    node.full = 1;
    return true;
}

constexpr std::size_t kFileHead = 1024;

std::size_t headLength(ULONG size) { return size < kFileHead ? size : kFileHead; }

// The node whose file this is (same size, face and first bytes), or null.
FontCache* nodeOfFile(DriverDevice& device, const void* view, ULONG size, ULONG face) {
    for (FontCache* n = device.fontCache; n; n = n->next)
        if (n->fileSize == size && n->fileFace == face && n->fileHead.size() == headLength(size) &&
            std::memcmp(n->fileHead.data(), view, n->fileHead.size()) == 0)
            return n;
    return nullptr;
}

FontCache::Location locationIn(const void* view, const Table& table) {
    return FontCache::Location{
        static_cast<std::uint32_t>(table.data() - static_cast<const std::uint8_t*>(view)), table.size()};
}

Table tableAt(const void* view, FontCache::Location at) {
    return Table(static_cast<const std::uint8_t*>(view) + at.offset, at.length);
}

// The glyphs of the string: their positions in device units and their handles.
struct Glyphs {
    std::vector<POINTL> positions;
    std::u16string handles;
};

bool stringGlyphs(STROBJ* pstro, bool withHandles, Glyphs& out) {
    out.positions.reserve(pstro->cGlyphs);
    auto add = [&](const GLYPHPOS& g) {
        out.positions.push_back(g.ptl);
        if (withHandles) out.handles += static_cast<char16_t>(g.hg);
    };
    if (pstro->pgp) {
        for (ULONG k = 0; k < pstro->cGlyphs; ++k) add(pstro->pgp[k]);
        return true;
    }
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &count, &batch);
        if (count && !batch) return false;
        for (ULONG k = 0; k < count && out.positions.size() < pstro->cGlyphs; ++k) add(batch[k]);
    } while (more && out.positions.size() < pstro->cGlyphs);
    return out.positions.size() == pstro->cGlyphs;
}

bool textOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclOpaque, BRUSHOBJ* pboFore,
             BRUSHOBJ* pboOpaque) {
    DriverDevice* device = deviceOf(pso);
    if (!device || !device->engine || !pstro || !pfo) return false;
    KORVI_HANDLE h = device->engine;
    TextBlock block(*device);
    emitClip(*device, pco, nullptr);
    const DeviceToPoints to(*device);
    if (prclOpaque) {
        const RECTL& r = *prclOpaque;
        StartRepaint(h, to.atDevice(r.left), to.atDevice(r.top), to.lengthAtDevice(double(r.right) - r.left),
                     to.lengthAtDevice(double(r.bottom) - r.top));
        if (!paintWithBrush(*device, pboOpaque, FP_WINDINGMODE, true)) {
            ReleaseResourceEx(h);
            return false;
        }
    }
    const std::size_t count = pstro->cGlyphs;
    const bool glyphIndices = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
    // A glyph-index string may come without its indices in the original
    // string: they are then the glyph handles of its positions.
    Glyphs glyphsOfString;
    if (count > 0 && !stringGlyphs(pstro, glyphIndices && !pstro->pwszOrg, glyphsOfString)) return false;
    const bool hasText = count > 0 && (pstro->pwszOrg != nullptr || glyphIndices);
    const std::u16string text = !hasText                 ? std::u16string()
                                : pstro->pwszOrg != nullptr ? std::u16string(pstro->pwszOrg, pstro->pwszOrg + count)
                                                            : glyphsOfString.handles;

    FontRequest request{};
    FontTables tables;
    FontCache* node = nullptr;
    bool vertical = false, needsUnicode = false;
    std::vector<std::uint16_t> unicode(count);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    if (hasText) {
        ULONG size = 0;
        const void* view = FONTOBJ_pvTrueTypeFontFile(pfo, &size);
        if (!view || size == 0 || !ifi) return false;
        const FontFile file(view, size, static_cast<std::int32_t>(pfo->iFace));
        node = nodeOfFile(*device, view, size, pfo->iFace);

        const std::u16string family = nameText(metricsName(*ifi, ifi->dpwszFamilyName));
        const std::u16string face = nameText(metricsName(*ifi, ifi->dpwszFaceName));
        KorviLogFont& lf = request.logFont;
        lf.lfHeight = -1000;
        lf.lfWeight = ifi->usWinWeight;
        lf.lfItalic = (ifi->fsSelection & FM_SEL_ITALIC) || (pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
        lf.lfCharSet = ifi->jWinCharSet;
        lf.lfOutPrecision = 7;
        lf.lfClipPrecision = 128;
        lf.lfQuality = 2;
        lf.lfPitchAndFamily = ifi->jWinPitchAndFamily;
        std::u16string requested = family;
        if (!requested.empty() && requested[0] == u'@' && !glyphIndices && text[0] < 0x100) requested.erase(0, 1);
        for (std::size_t k = 0; k < requested.size() && k < 31; ++k) lf.lfFaceName[k] = requested[k];
        // A vertical face writing Latin text is drawn as its horizontal self.
        vertical = !face.empty() && face[0] == u'@' && !requested.empty() && requested[0] == u'@';

        const bool eudc = family == u"EUDC";
        std::optional<Table> hhea, hmtx, cmap;
        if (node) {
            // A file drawn before: its name and tables as they were found then.
            std::snprintf(request.postScriptName, sizeof request.postScriptName, "%s", node->name);
            request.cffOutlines = node->cffOutlines;
            hhea = tableAt(view, node->hhea), hmtx = tableAt(view, node->hmtx), cmap = tableAt(view, node->cmap);
        } else {
            const auto nameTable = file.table("name");
            if (!nameTable) return false;
            std::string psName = "EUDC";
            if (!eudc) {
                const auto fromTable = fonttables::postScriptName(*nameTable, engineToAnsi);
                if (!fromTable) return false;
                psName = fromTable->empty() ? engineToAnsi(family) : *fromTable;
                if (!psName.empty() && psName.back() == '-') psName.pop_back();
            }
            std::snprintf(request.postScriptName, sizeof request.postScriptName, "%s", psName.c_str());
            request.cffOutlines = !file.table("glyf") && file.table("CFF ") ? 1 : 0;
            hhea = file.table("hhea"), hmtx = file.table("hmtx"), cmap = file.table("cmap");
            if (!hhea || !hmtx || !cmap) return false;
        }
        request.unitsPerEm = ifi->fwdUnitsPerEm;
        request.ascender = ifi->fwdWinAscender;
        request.simulatedBold = (pfo->flFontType & FO_SIM_BOLD) ? 1 : 0;
        request.simulatedItalic = (pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
        const bool fixedPitch = (ifi->flInfo & FM_INFO_OPTICALLY_FIXED_PITCH) && !(ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH);
        tables.advances = Advances::read(*hhea, *hmtx, ifi->fwdUnitsPerEm, fixedPitch);
        tables.charMap = CharMap::choose(*cmap, engineToAnsi);
        if (!tables.advances || !tables.charMap) return false;
        if (!face.empty() && face[0] == u'@') {
            if (const auto gsub = file.table("GSUB")) {
                if (!(tables.vertical = VerticalForms::fromGsub(*gsub))) return false;
            } else if (const auto mort = file.table("mort")) {
                if (!(tables.vertical = VerticalForms::fromMort(*mort))) return false;
            }
        }
        if (!node) {
            node = findNode(*device, request.postScriptName);
            if (!node && !(node = createNode(*device, request.postScriptName, tables))) return false;
            const auto* bytes = static_cast<const std::uint8_t*>(view);
            node->fileHead.assign(bytes, bytes + headLength(size));
            node->fileSize = size;
            node->fileFace = pfo->iFace;
            node->cffOutlines = request.cffOutlines;
            node->hhea = locationIn(view, *hhea), node->hmtx = locationIn(view, *hmtx);
            node->cmap = locationIn(view, *cmap);
        }
        if (glyphIndices && !makeFull(*node, tables)) return false;

        for (std::size_t i = 0; i < count; ++i) {
            if (glyphIndices)
                unicode[i] = (vertical ? node->codeOfGlyphVertical : node->codeOfGlyph)[text[i]];
            else
                unicode[i] = text[i];
        }
        if (codedAsLatin(lf.lfCharSet))
            for (std::size_t i = 0; i < count && !needsUnicode; ++i)
                needsUnicode = !textcalls::singleByteCode(unicode[i]).has_value();
        request.needsUnicode = needsUnicode ? 1 : 0;
        const DriverSettings& settings = device->settings->settings;
        // The lists are read once per font and face: a font keeps the embedding of its first selection.
        if (!node->embedKnown || node->embedFamily != family) {
            node->embedKnown = true;
            node->embedFamily = family;
            node->embedded = textcalls::embedDecision(settings, family) ? 1 : 0;
        }
        const int embed = needsUnicode ? 1 : node->embedded;
        if (!GInterpret(h, &request, embed, settings.subsetFonts, settings.subsetThreshold)) return false;
        if (eudc) EmbedAllTypeFont(h, view, size, static_cast<std::int32_t>(pfo->iFace));
    }

    const std::uint32_t colour = pboFore && pboFore->iSolidColor != kNoSolidColor ? pboFore->iSolidColor : 0;
    EndPaintDraw(h, colour);
    if (pfo->flFontType & FO_SIM_BOLD) GetInMemBuffer(h, colour);
    if (!hasText) return true;

    const bool cacheable = ifi->jWinCharSet != kSymbolCharSet &&
                           std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0xFF; });
    std::vector<std::uint16_t> glyphs(count);
    std::vector<std::int16_t> widths(count);
    if (glyphIndices || !cacheable) {
        if (glyphIndices) {
            glyphs.assign(text.begin(), text.end());
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const auto g = tables.charMap->glyph(text[i]);
                if (!g) return false;
                glyphs[i] = *g;
            }
            // Symbol fonts map their characters from U+F000 up.
            const bool none = std::all_of(glyphs.begin(), glyphs.end(), [](std::uint16_t g) { return g == 0; });
            if (ifi->jWinCharSet == kSymbolCharSet && none) {
                for (std::size_t i = 0; i < count; ++i) {
                    const auto g = tables.charMap->glyph(static_cast<char16_t>(text[i] | 0xF000));
                    if (!g) return false;
                    glyphs[i] = *g;
                }
            }
            if (vertical && tables.vertical)
                for (auto& g : glyphs) g = tables.vertical->apply(g);
        }
        for (std::size_t i = 0; i < count; ++i) widths[i] = tables.advances->width(glyphs[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            glyphs[i] = (vertical ? node->glyphsVertical : node->glyphs)[text[i]];
            widths[i] = (vertical ? node->widthsVertical : node->widths)[text[i]];
        }
    }

    XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
    XFORML m{};
    if (!xo || XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR) return false;
    const double k = request.unitsPerEm * 72.0 / to.resolution();
    const TextTransform transform{static_cast<float>(m.eM11 * k), static_cast<float>(m.eM12 * k),
                                  static_cast<float>(m.eM21 * k), static_cast<float>(m.eM22 * k),
                                  static_cast<float>(m.eDx * k), static_cast<float>(m.eDy * k)};

    const std::vector<POINTL>& positions = glyphsOfString.positions;
    std::vector<GlyphPlacement> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        GlyphPlacement& e = entries[i];
        e.unicode = unicode[i];
        e.glyph = glyphs[i];
        e.advance = static_cast<std::uint16_t>(widths[i]);
        if (codedAsLatin(ifi->jWinCharSet) && !needsUnicode) e.ansiCode = textcalls::singleByteCode(unicode[i]).value_or(0);
        e.x = to.atDevice(positions[i].x);
        e.y = to.atDevice(positions[i].y);
    }
    return TransferEx(h, &transform, entries.data(), static_cast<int32_t>(count), 0) != 0;
}

}  // namespace

namespace textcalls {

std::optional<std::uint8_t> singleByteCode(char16_t c) {
    if (c <= 0xFF) return static_cast<std::uint8_t>(c);
    static constexpr struct {
        char16_t character;
        std::uint8_t code;
    } kLatin[] = {
        {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
        {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
        {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
        {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
        {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99}, {0x03BC, 0xB5},
    };
    for (const auto& entry : kLatin)
        if (entry.character == c) return entry.code;
    return std::nullopt;
}

bool embedDecision(const DriverSettings& settings, std::u16string_view faceName) {
    if (!faceName.empty() && faceName[0] == u'@') faceName.remove_prefix(1);
    if (faceName == u"Arial Unicode MS") return true;  // always embedded, whatever the lists say
    auto listed = [&](PoolEntry list) {
        for (const WString& name : poolList(settings, list))
            if (std::u16string_view(reinterpret_cast<const char16_t*>(name.data()), name.size()) == faceName)
                return true;
        return false;
    };
    if (listed(PoolEntry::EmbedList)) return true;
    if (listed(PoolEntry::NoEmbedList)) return false;
    return settings.embedAllFonts != 0;
}

}  // namespace textcalls

extern "C" {

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
    return velmo::guardEntry<BOOL>(
        FALSE, [&] { return textOut(pso, pstro, pfo, pco, prclOpaque, pboFore, pboOpaque) ? TRUE : FALSE; });
}

}  // extern "C"
