// DrvTextOut: a string of the graphics engine becomes one engine text run, in
// four steps: identify the font (the device's cache entry and the file's
// tables), build the request that describes it to the engine with its embed
// decision, map the characters to glyphs and advances from the file's own
// tables, and place the glyphs at their positions in points.
#include "common/driver_devmode.h"
#include "common/string_pool.h"
#include "gfxdriver/draw_pieces.h"
#include "gfxdriver/font_tables.h"
#include "gfxdriver/text_out.h"
#include "platform/entry_guard.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::poolList;

namespace api = korvi::api;

namespace korvipdf {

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
    std::size_t length = 0;
    while (length < 255 && name[length]) ++length;
    return std::u16string(name, name + length);
}

// Writes the block's close on every path out, exceptions included.
class TextBlock {
public:
    explicit TextBlock(DriverDevice& device) : device_(device) { device_.block.open(device_.engine, BlockKind::Text); }
    ~TextBlock() { device_.block.close(device_.engine); }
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

// Fills the entry's tables for the codes [from, to).
bool fillEntry(FontCache& entry, const FontTables& t, std::uint32_t from, std::uint32_t to) {
    entry.glyphs.resize(to);
    entry.glyphsVertical.resize(to);
    for (std::uint32_t c = from; c < to; ++c) {
        const auto g = t.charMap->glyph(static_cast<char16_t>(c));
        if (!g) return false;
        entry.glyphs[c] = *g;
        entry.glyphsVertical[c] = t.vertical ? t.vertical->apply(*g) : *g;
        if (c < 256) {
            entry.widths[c] = t.advances->width(entry.glyphs[c]);
            entry.widthsVertical[c] = t.advances->width(entry.glyphsVertical[c]);
        }
    }
    return true;
}

// The device's entry for the PostScript name, made (with its first 256 codes) when new.
FontCache* entryFor(DriverDevice& device, const std::string& name, const FontTables& t) {
    for (FontCache& e : device.fontCache)
        if (e.name == name) return &e;
    FontCache entry;
    entry.name = name;
    if (!fillEntry(entry, t, 0, 256)) return nullptr;
    return &device.fontCache.emplace_back(std::move(entry));
}

// Both glyph tables over all 65536 codes, and the code of each glyph.
bool makeFull(FontCache& entry, const FontTables& t) {
    if (entry.full) return true;
    if (!fillEntry(entry, t, 256, 65536)) return false;
    entry.codeOfGlyph.assign(65536, 0);
    entry.codeOfGlyphVertical.assign(65536, 0);
    for (std::uint32_t c = 65536; c-- > 0;) {  // downward, so the smallest code stays
        entry.codeOfGlyph[entry.glyphs[c]] = static_cast<std::uint16_t>(c);
        entry.codeOfGlyphVertical[entry.glyphsVertical[c]] = static_cast<std::uint16_t>(c);
    }
    entry.full = true;
    return true;
}

bool sameRealization(const FontCache::Realization& r, const FONTOBJ& fo, ULONG size) {
    return r.uniq == fo.iUniq && r.file == fo.iFile && r.face == fo.iFace && r.size == size;
}

FontCache::Location locationIn(const void* view, const Table& table) {
    return FontCache::Location{static_cast<std::uint32_t>(table.data() - static_cast<const std::uint8_t*>(view)),
                               static_cast<std::uint32_t>(table.size())};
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
    const std::size_t total = pstro->cGlyphs;
    out.positions.resize(total);
    if (withHandles) out.handles.resize(total);
    std::size_t taken = 0;
    auto add = [&](const GLYPHPOS* glyphs, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k, ++taken) {
            out.positions[taken] = glyphs[k].ptl;
            if (withHandles) out.handles[taken] = static_cast<char16_t>(glyphs[k].hg);
        }
    };
    if (pstro->pgp) {
        add(pstro->pgp, total);
        return true;
    }
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &count, &batch);
        if (count && !batch) return false;
        add(batch, std::min<std::size_t>(count, total - taken));
    } while (more && taken < total);
    return taken == total;
}

// The string as the text calls see it: its characters (or glyph indices) and
// the positions of its glyphs.
struct TextRun {
    bool glyphIndices = false;
    bool hasText = false;
    std::u16string text;
    Glyphs glyphs;
};

bool readRun(STROBJ* pstro, TextRun& run) {
    const std::size_t count = pstro->cGlyphs;
    run.glyphIndices = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
    // A glyph-index string may come without its indices in the original
    // string: they are then the glyph handles of its positions.
    if (count > 0 && !stringGlyphs(pstro, run.glyphIndices && !pstro->pwszOrg, run.glyphs)) return false;
    run.hasText = count > 0 && (pstro->pwszOrg != nullptr || run.glyphIndices);
    if (run.hasText)
        run.text = pstro->pwszOrg != nullptr ? std::u16string(pstro->pwszOrg, pstro->pwszOrg + count)
                                             : run.glyphs.handles;
    return true;
}

// Step 1, identifying the font: the cache entry of its PostScript name and
// the tables of its file, read through the realization when it was drawn before.
struct IdentifiedFont {
    const void* view = nullptr;
    ULONG size = 0;
    std::u16string family, face;
    std::string postScriptName;
    bool cffOutlines = false;
    bool eudc = false;
    FontTables tables;
    FontCache* entry = nullptr;
};

bool identifyFont(DriverDevice& device, FONTOBJ& fo, const IFIMETRICS& ifi, IdentifiedFont& font) {
    font.view = FONTOBJ_pvTrueTypeFontFile(&fo, &font.size);
    if (!font.view || font.size == 0) return false;
    const FontFile file(font.view, font.size, static_cast<std::int32_t>(fo.iFace));
    font.family = nameText(metricsName(ifi, ifi.dpwszFamilyName));
    font.face = nameText(metricsName(ifi, ifi.dpwszFaceName));
    font.eudc = font.family == u"EUDC";

    const FontCache::Realization* known = nullptr;
    for (FontCache& e : device.fontCache)
        for (const FontCache::Realization& r : e.realizations)
            if (!known && sameRealization(r, fo, font.size)) known = &r, font.entry = &e;
    std::optional<Table> hhea, hmtx, cmap;
    if (known) {
        // A font object drawn before: its name and tables as they were found then.
        font.postScriptName = font.entry->name;
        font.cffOutlines = known->cffOutlines;
        hhea = tableAt(font.view, known->hhea), hmtx = tableAt(font.view, known->hmtx);
        cmap = tableAt(font.view, known->cmap);
    } else {
        const auto nameTable = file.table("name");
        if (!nameTable) return false;
        std::string psName = "EUDC";
        if (!font.eudc) {
            const auto fromTable = fonttables::postScriptName(*nameTable, engineToAnsi);
            if (!fromTable) return false;
            psName = fromTable->empty() ? engineToAnsi(font.family) : *fromTable;
            if (!psName.empty() && psName.back() == '-') psName.pop_back();
        }
        // As the request's slot holds it: up to a NUL, at most 255 bytes.
        font.postScriptName = std::string(psName.c_str()).substr(0, sizeof(FontRequest{}.postScriptName) - 1);
        font.cffOutlines = !file.table("glyf") && file.table("CFF ");
        hhea = file.table("hhea"), hmtx = file.table("hmtx"), cmap = file.table("cmap");
        if (!hhea || !hmtx || !cmap) return false;
    }
    const bool fixedPitch = (ifi.flInfo & FM_INFO_OPTICALLY_FIXED_PITCH) && !(ifi.flInfo & FM_INFO_DBCS_FIXED_PITCH);
    FontTables& t = font.tables;
    t.advances = Advances::read(*hhea, *hmtx, ifi.fwdUnitsPerEm, fixedPitch);
    t.charMap = CharMap::choose(*cmap, engineToAnsi);
    if (!t.advances || !t.charMap) return false;
    if (!font.face.empty() && font.face[0] == u'@') {
        if (const auto gsub = file.table("GSUB")) {
            if (!(t.vertical = VerticalForms::fromGsub(*gsub))) return false;
        } else if (const auto mort = file.table("mort")) {
            if (!(t.vertical = VerticalForms::fromMort(*mort))) return false;
        }
    }
    if (!known) {
        if (!(font.entry = entryFor(device, font.postScriptName, t))) return false;
        auto& seen = font.entry->realizations;
        if (seen.size() == FontCache::kRealizations) seen.erase(seen.begin());
        seen.push_back(FontCache::Realization{fo.iUniq, fo.iFile, fo.iFace, font.size, font.cffOutlines,
                                              locationIn(font.view, *hhea), locationIn(font.view, *hmtx),
                                              locationIn(font.view, *cmap)});
    }
    return true;
}

// Step 2, the request: the font's selection as the engine knows fonts.
FontRequest buildRequest(const FONTOBJ& fo, const IFIMETRICS& ifi, const IdentifiedFont& font, const TextRun& run,
                         bool& vertical) {
    FontRequest request{};
    KorviLogFont& lf = request.logFont;
    lf.lfHeight = -1000;
    lf.lfWeight = ifi.usWinWeight;
    lf.lfItalic = (ifi.fsSelection & FM_SEL_ITALIC) || (fo.flFontType & FO_SIM_ITALIC) ? 1 : 0;
    lf.lfCharSet = ifi.jWinCharSet;
    // The face drawn, as CreateFontIndirectW would take it: TrueType outlines
    // only (OUT_TT_ONLY_PRECIS), embedded fonts allowed (CLIP_EMBEDDED), the
    // outlines as designed (PROOF_QUALITY).
    constexpr BYTE kTrueTypeOnly = 7, kEmbeddedAllowed = 128, kProofQuality = 2;
    lf.lfOutPrecision = kTrueTypeOnly;
    lf.lfClipPrecision = kEmbeddedAllowed;
    lf.lfQuality = kProofQuality;
    lf.lfPitchAndFamily = ifi.jWinPitchAndFamily;
    std::u16string requested = font.family;
    if (!requested.empty() && requested[0] == u'@' && !run.glyphIndices && run.text[0] < 0x100) requested.erase(0, 1);
    for (std::size_t k = 0; k < requested.size() && k < 31; ++k) lf.lfFaceName[k] = requested[k];
    // A vertical face writing Latin text is drawn as its horizontal self.
    vertical = !font.face.empty() && font.face[0] == u'@' && !requested.empty() && requested[0] == u'@';
    // Cut to the slot, whose last byte stays the NUL of the zeroed request.
    std::memcpy(request.postScriptName, font.postScriptName.data(),
                std::min(font.postScriptName.size(), sizeof request.postScriptName - 1));
    request.cffOutlines = font.cffOutlines ? 1 : 0;
    request.unitsPerEm = ifi.fwdUnitsPerEm;
    request.ascender = ifi.fwdWinAscender;
    request.simulatedBold = (fo.flFontType & FO_SIM_BOLD) ? 1 : 0;
    request.simulatedItalic = (fo.flFontType & FO_SIM_ITALIC) ? 1 : 0;
    return request;
}

// Step 3, mapping: each glyph's character, index and advance, written into
// the placements that step 4 completes and hands to the engine.
struct MappedGlyphs {
    std::vector<GlyphPlacement> entries;
    bool needsUnicode = false;
};

// The characters of the run (for a glyph-index run, the smallest code of
// each glyph) and whether a single-byte font can show them.
bool mapCharacters(const IFIMETRICS& ifi, IdentifiedFont& font, const TextRun& run, bool vertical,
                   MappedGlyphs& out) {
    const std::size_t count = run.text.size();
    FontCache& entry = *font.entry;
    if (run.glyphIndices && !makeFull(entry, font.tables)) return false;
    out.entries.assign(count, GlyphPlacement{});
    for (std::size_t i = 0; i < count; ++i)
        out.entries[i].unicode = run.glyphIndices
                                     ? (vertical ? entry.codeOfGlyphVertical : entry.codeOfGlyph)[run.text[i]]
                                     : run.text[i];
    if (codedAsLatin(ifi.jWinCharSet))
        for (std::size_t i = 0; i < count && !out.needsUnicode; ++i)
            out.needsUnicode = !textcalls::singleByteCode(out.entries[i].unicode).has_value();
    return true;
}

bool mapGlyphs(const IFIMETRICS& ifi, const IdentifiedFont& font, const TextRun& run, bool vertical,
               MappedGlyphs& out) {
    const std::size_t count = run.text.size();
    const std::u16string& text = run.text;
    const FontTables& tables = font.tables;
    const FontCache& entry = *font.entry;
    std::vector<GlyphPlacement>& placed = out.entries;
    const bool cacheable = ifi.jWinCharSet != kSymbolCharSet &&
                           std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0xFF; });
    if (run.glyphIndices || !cacheable) {
        if (run.glyphIndices) {
            for (std::size_t i = 0; i < count; ++i) placed[i].glyph = text[i];
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const auto g = tables.charMap->glyph(text[i]);
                if (!g) return false;
                placed[i].glyph = *g;
            }
            // Symbol fonts map their characters from U+F000 up.
            const bool none =
                std::all_of(placed.begin(), placed.end(), [](const GlyphPlacement& p) { return p.glyph == 0; });
            if (ifi.jWinCharSet == kSymbolCharSet && none) {
                for (std::size_t i = 0; i < count; ++i) {
                    const auto g = tables.charMap->glyph(static_cast<char16_t>(text[i] | 0xF000));
                    if (!g) return false;
                    placed[i].glyph = *g;
                }
            }
            if (vertical && tables.vertical)
                for (GlyphPlacement& p : placed) p.glyph = tables.vertical->apply(p.glyph);
        }
        for (GlyphPlacement& p : placed) p.advance = static_cast<std::uint16_t>(tables.advances->width(p.glyph));
    } else {
        const auto& glyphs = vertical ? entry.glyphsVertical : entry.glyphs;
        const auto& widths = vertical ? entry.widthsVertical : entry.widths;
        for (std::size_t i = 0; i < count; ++i) {
            placed[i].glyph = glyphs[text[i]];
            placed[i].advance = static_cast<std::uint16_t>(widths[text[i]]);
        }
    }
    return true;
}

// Step 4, placing: the run's transform and each glyph at its position in points.
bool placeGlyphs(KORVI_HANDLE h, FONTOBJ* pfo, const IFIMETRICS& ifi, const DeviceToPoints& to,
                 const FontRequest& request, const TextRun& run, MappedGlyphs& mapped) {
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
    XFORML m{};
    if (!xo || XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR) return false;
    // The engine takes the transform for a text space of one em, in points.
    const double k = to.lengthAtDevice(request.unitsPerEm);
    const TextTransform transform{static_cast<float>(m.eM11 * k), static_cast<float>(m.eM12 * k),
                                  static_cast<float>(m.eM21 * k), static_cast<float>(m.eM22 * k),
                                  static_cast<float>(m.eDx * k), static_cast<float>(m.eDy * k)};
    const std::vector<POINTL>& positions = run.glyphs.positions;
    const bool latin = codedAsLatin(ifi.jWinCharSet) && !mapped.needsUnicode;
    std::vector<GlyphPlacement>& entries = mapped.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        GlyphPlacement& e = entries[i];
        if (latin) e.ansiCode = textcalls::singleByteCode(e.unicode).value_or(0);
        e.x = to.atDevice(positions[i].x);
        e.y = to.atDevice(positions[i].y);
    }
    return api::showGlyphs(h, &transform, entries.data(), static_cast<int32_t>(entries.size()), 0) != 0;
}

// A face an archive file cannot embed: each glyph's outline from the
// graphics engine, at its position, filled in the text's colour as one path.
// The text still shows, but it is no longer text (it cannot be searched or
// copied). False when the engine gives a glyph no outline.
bool fillOutlines(DriverDevice& device, STROBJ* pstro, FONTOBJ* pfo, std::uint32_t colour) {
    Glyphs glyphs;
    if (!stringGlyphs(pstro, true, glyphs)) return false;
    KORVI_HANDLE h = device.engine;
    bool drawn = false;
    for (std::size_t k = 0; k < glyphs.positions.size(); ++k) {
        HGLYPH handle = glyphs.handles[k];
        GLYPHDATA* glyph = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&glyph)) != 1 || !glyph ||
            !glyph->gdf.ppo)
            return false;
        if (!emitPath(device, glyph->gdf.ppo, glyphs.positions[k])) return false;
        drawn = true;
    }
    if (!drawn) return true;
    api::setFillColour(h, colour);
    api::fillPath(h, 2);
    return true;
}

// The opaque rectangle behind the text, painted with its brush.
bool paintOpaqueBox(DriverDevice& device, const DeviceToPoints& to, const RECTL& r, BRUSHOBJ* pboOpaque) {
    api::rectangle(device.engine, to.atDevice(r.left), to.atDevice(r.top),
                          to.lengthAtDevice(double(r.right) - r.left), to.lengthAtDevice(double(r.bottom) - r.top));
    if (paintWithBrush(device, pboOpaque, FP_WINDINGMODE, true)) return true;
    api::endPathUnpainted(device.engine);
    return false;
}

bool textOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclOpaque, BRUSHOBJ* pboFore,
             BRUSHOBJ* pboOpaque) {
    DriverDevice* device = deviceOf(pso);
    if (!device || !device->engine || !pstro || !pfo) return false;
    KORVI_HANDLE h = device->engine;
    TextBlock block(*device);
    emitClip(*device, pco, nullptr);
    const DeviceToPoints to(*device);
    if (prclOpaque && !paintOpaqueBox(*device, to, *prclOpaque, pboOpaque)) return false;
    TextRun run;
    if (!readRun(pstro, run)) return false;

    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    IdentifiedFont font;
    FontRequest request{};
    MappedGlyphs mapped;
    bool vertical = false;
    if (run.hasText) {
        if (!ifi || !identifyFont(*device, *pfo, *ifi, font)) return false;
        request = buildRequest(*pfo, *ifi, font, run, vertical);
        if (!mapCharacters(*ifi, font, run, vertical, mapped)) return false;
        request.needsUnicode = mapped.needsUnicode ? 1 : 0;
        const DriverSettings& settings = device->settings->settings;
        FontCache& entry = *font.entry;
        // The lists are read once per font and face: a font keeps the embedding of its first selection.
        if (!entry.embedKnown || entry.embedFamily != font.family) {
            entry.embedKnown = true;
            entry.embedFamily = font.family;
            // An archive file embeds every font it can: the lists do not apply.
            entry.outlinesOnly = device->archiveLevel != 0 &&
                                 fonttables::embeddingForbidden(
                                     FontFile(font.view, font.size, static_cast<std::int32_t>(pfo->iFace)).table("OS/2"));
            entry.embedded = device->archiveLevel != 0 || textcalls::embedDecision(settings, font.family);
        }
        if (entry.outlinesOnly) {
            const std::uint32_t colour = pboFore && pboFore->iSolidColor != kNoSolidColor ? pboFore->iSolidColor : 0;
            return fillOutlines(*device, pstro, pfo, colour);
        }
        const int embed = mapped.needsUnicode ? 1 : entry.embedded;
        if (!api::selectFont(h, &request, embed, settings.subsetFonts, settings.subsetThreshold)) return false;
        if (font.eudc) api::embedFontFile(h, font.view, font.size, static_cast<std::int32_t>(pfo->iFace));
    }

    const std::uint32_t colour = pboFore && pboFore->iSolidColor != kNoSolidColor ? pboFore->iSolidColor : 0;
    api::setFillColour(h, colour);
    if (pfo->flFontType & FO_SIM_BOLD) api::setStrokeColour(h, colour);
    if (!run.hasText) return true;
    if (!mapGlyphs(*ifi, font, run, vertical, mapped)) return false;
    return placeGlyphs(h, pfo, *ifi, to, request, run, mapped);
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

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
    return velmo::guardEntry<BOOL>(
        FALSE, [&] { return textOut(pso, pstro, pfo, pco, prclOpaque, pboFore, pboOpaque) ? TRUE : FALSE; });
}

}  // extern "C"
