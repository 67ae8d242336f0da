// The drawing front's text: fonts realized from a LOGFONTW through the
// system's fonts (fontconfig's choice when the face is missing), the font
// object's metrics and notional-to-device transform, glyph positions from
// the caller's advances or the font's, alignment, spacing, and the opaque and
// clipping rectangles, handed to the driver's DrvTextOut.
#include "hostgdi/front/drawing_context.h"
#include "hostgdi/services/text_objects.h"
#include "platform/host/font_faces.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <tuple>

namespace hostgdi {

namespace {

constexpr LONG kBoldWeight = 600;
constexpr BYTE kDefaultCharSet = 1;
constexpr BYTE kSymbolCharSet = 2;

std::u16string faceOf(const LOGFONTW& lf) {
    std::u16string name;
    for (std::size_t k = 0; k < 32 && lf.lfFaceName[k]; ++k) name += static_cast<char16_t>(lf.lfFaceName[k]);
    return name;
}

// One font file's face for its advances, with the facts of its tables.
struct LoadedFont {
    std::shared_ptr<const std::vector<std::uint8_t>> file;
    ULONG faceIndex = 1;
    std::shared_ptr<platform::FontFace> face;
    FontFacts facts;
    FLONG simulations = 0;

    // The advance in font units of a character (or, `byIndex`, a glyph),
    // remembered for the characters and glyphs of the first plane's Latin block.
    double advance(char16_t code, bool byIndex) {
        const bool kept = code < 256;
        std::int32_t& slot = (byIndex ? byGlyph_ : byCharacter_)[kept ? code : 0];
        if (kept && slot >= 0) return slot;
        const auto use = face->use();
        const FT_UInt glyph = byIndex ? code : FT_Get_Char_Index(use.get(), code);
        FT_Fixed a = 0;
        FT_Get_Advance(use.get(), glyph, FT_LOAD_NO_SCALE, &a);
        if (kept) slot = static_cast<std::int32_t>(a);
        return static_cast<double>(a);
    }

    // The glyph of a character (or, `byIndex`, the code itself), remembered
    // for the first plane's Latin block.
    HGLYPH glyph(char16_t code, bool byIndex) {
        if (byIndex) return code;
        if (code < 256 && glyphOf_[code] >= 0) return static_cast<HGLYPH>(glyphOf_[code]);
        const auto use = face->use();
        const FT_UInt glyph = FT_Get_Char_Index(use.get(), code);
        if (code < 256) glyphOf_[code] = static_cast<std::int32_t>(glyph);
        return glyph;
    }

    // The glyph's outline in font units (y upward) through `toDevice`, which
    // takes a point with y downward, as the notional space of the font object
    // has it; quadratic pieces become the cubic curves a path holds.
    bool outline(HGLYPH glyph, const XFORML& toDevice, HostPath& path) {
        const auto use = face->use();
        if (FT_Load_Glyph(use.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            use->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        struct Walk {
            HostPath& path;
            const XFORML& m;
            FT_Vector at{};
            bool open = false;
            POINTFIX fix(double x, double y) const {
                const double dx = x * m.eM11 - y * m.eM21, dy = x * m.eM12 - y * m.eM22;
                return POINTFIX{static_cast<FIX>(std::lround(std::clamp(dx * 16, -1e9, 1e9))),
                                static_cast<FIX>(std::lround(std::clamp(dy * 16, -1e9, 1e9)))};
            }
        } walk{path, toDevice};
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto& w = *static_cast<Walk*>(user);
            if (w.open) w.path.closeFigure();
            w.path.moveTo(w.fix(to->x, to->y));
            w.at = *to, w.open = true;
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            auto& w = *static_cast<Walk*>(user);
            w.path.lineTo(w.fix(to->x, to->y));
            w.at = *to;
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            auto& w = *static_cast<Walk*>(user);
            const double c1x = w.at.x + 2.0 / 3 * (c->x - w.at.x), c1y = w.at.y + 2.0 / 3 * (c->y - w.at.y);
            const double c2x = to->x + 2.0 / 3 * (c->x - to->x), c2y = to->y + 2.0 / 3 * (c->y - to->y);
            w.path.bezierTo(w.fix(c1x, c1y), w.fix(c2x, c2y), w.fix(to->x, to->y));
            w.at = *to;
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto& w = *static_cast<Walk*>(user);
            w.path.bezierTo(w.fix(c1->x, c1->y), w.fix(c2->x, c2->y), w.fix(to->x, to->y));
            w.at = *to;
            return 0;
        };
        if (FT_Outline_Decompose(&use->glyph->outline, &funcs, &walk) != 0) return false;
        if (walk.open) path.closeFigure();
        return true;
    }

private:
    std::array<std::int32_t, 256> byCharacter_ = filled(), byGlyph_ = filled(), glyphOf_ = filled();
    static std::array<std::int32_t, 256> filled() {
        std::array<std::int32_t, 256> a;
        a.fill(-1);
        return a;
    }
};

using FontKey = std::tuple<std::u16string, LONG, bool, BYTE, LONG>;

// The fonts loaded in this process, kept for its life: pictures and pages
// come and go, their few fonts stay the same.
class FontStore {
public:
    static FontStore& instance() {
        static FontStore store;
        return store;
    }
    // The font of a request; past kMostFonts a new request gets the plain
    // default font, and `pastLimit` is set.
    std::shared_ptr<LoadedFont> load(const LOGFONTW& lf, bool& pastLimit);

private:
    FontStore() = default;

    std::map<FontKey, std::shared_ptr<LoadedFont>> loaded_;
};

}  // namespace

struct DrawingContext::TextFonts {
    // Font objects by font and transform, so the driver sees one object per
    // realization as it does under GDI.
    std::map<std::pair<const LoadedFont*, std::array<float, 4>>, std::unique_ptr<HostFont>> realized;
    // The fonts of this context by their requests, searched before the
    // process's store: a page uses a few fonts many times.
    struct Recent {
        LOGFONTW request;
        std::shared_ptr<LoadedFont> font;
        bool pastLimit;
    };
    std::vector<Recent> recent;

    std::shared_ptr<LoadedFont> load(const LOGFONTW& lf, bool& pastLimit) {
        for (const Recent& r : recent)
            if (std::memcmp(&lf, &r.request, sizeof lf) == 0) {
                pastLimit = r.pastLimit;
                return r.font;
            }
        auto font = FontStore::instance().load(lf, pastLimit);
        if (font && recent.size() < 16) recent.push_back(Recent{lf, font, pastLimit});
        return font;
    }
};

std::shared_ptr<LoadedFont> FontStore::load(const LOGFONTW& lf, bool& pastLimit) {
    const std::u16string requested = faceOf(lf);
    const FontKey key{requested, lf.lfWeight, lf.lfItalic != 0, lf.lfCharSet, lf.lfHeight > 0 ? 1 : 0};
    if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
    if (loaded_.size() >= kMostFonts && (!requested.empty() || lf.lfWeight || lf.lfItalic || lf.lfCharSet)) {
        // Past the limit, text is shown in the system's plain default font.
        LOGFONTW plain{};
        plain.lfHeight = lf.lfHeight;
        pastLimit = true;
        bool plainPastLimit = false;
        return load(plain, plainPastLimit);
    }
    platform::FontSpec spec;
    spec.height = -1000;
    spec.weight = lf.lfWeight > 0 ? lf.lfWeight : 400;
    spec.italic = lf.lfItalic != 0;
    spec.charSet = lf.lfCharSet;
    spec.pitchAndFamily = lf.lfPitchAndFamily;
    spec.faceName.assign(requested.begin(), requested.end());
    platform::FontFaces& faces = platform::FontFaces::process();
    const auto where = faces.match(spec);
    if (!where) return nullptr;
    // The font's face by its number in the file, as the driver is handed it
    // (faceIndex): a variable font's named instance does not choose the advances.
    const int number = where->index & 0xFFFF;
    auto font = std::make_shared<LoadedFont>();
    font->face = faces.open({where->file, number});
    if (!font->face) return nullptr;
    auto bytes = font->face->table(0);
    if (!bytes || bytes->empty()) return nullptr;
    font->file = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    font->faceIndex = static_cast<ULONG>(2 * number + 1);
    const auto use = font->face->use();
    FT_Face face = use.get();
    if (!FT_IS_SFNT(face)) return nullptr;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    FontFacts& f = font->facts;
    std::u16string family = requested;
    if (!family.empty() && family[0] == u'@') family.erase(0, 1);
    if (family.empty() && face->family_name)
        for (const char* c = face->family_name; *c; ++c) family += static_cast<char16_t>(static_cast<unsigned char>(*c));
    const bool verticalFace = !requested.empty() && requested[0] == u'@';
    f.familyName = (verticalFace ? u"@" : u"") + family;
    f.faceName = f.familyName;
    bool symbol = false;
    for (int k = 0; k < face->num_charmaps; ++k)
        symbol = symbol || (face->charmaps[k]->platform_id == 3 && face->charmaps[k]->encoding_id == 0);
    f.charSet = symbol ? kSymbolCharSet : lf.lfCharSet == kDefaultCharSet ? 0 : lf.lfCharSet;
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    f.pitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (fixed ? 1 : 2));
    f.weight = hasOs2 ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD ? 700 : 400);
    const bool italic = hasOs2 ? (os2->fsSelection & 1) != 0 : (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f.selection = static_cast<USHORT>((italic ? FM_SEL_ITALIC : 0) | (f.weight >= 700 ? FM_SEL_BOLD : 0));
    f.info = fixed ? FM_INFO_OPTICALLY_FIXED_PITCH : 0;
    f.unitsPerEm = static_cast<SHORT>(face->units_per_EM);
    f.winAscender = static_cast<SHORT>(hasOs2 ? os2->usWinAscent : hhea ? hhea->Ascender : face->ascender);
    f.winDescender = static_cast<SHORT>(hasOs2 ? os2->usWinDescent : hhea ? -hhea->Descender : -face->descender);
    f.averageWidth = static_cast<SHORT>(hasOs2 ? os2->xAvgCharWidth : face->units_per_EM / 2);
    // Bold and italic the file lacks are simulated, as GDI does.
    if (lf.lfWeight >= kBoldWeight && f.weight < kBoldWeight) font->simulations |= FO_SIM_BOLD;
    if (lf.lfItalic && !italic) font->simulations |= FO_SIM_ITALIC;
    loaded_[key] = font;
    return font;
}

void DrawingContext::selectFont(const LOGFONTW& font) { state_.font = font; }

void DrawingContext::setTextJustification(double extra, int breaks) {
    state_.breakExtra = breaks > 0 ? extra : 0;
    state_.breakCount = breaks > 0 ? breaks : 0;
}

bool DrawingContext::extTextOut(PointD origin, UINT options, const RECTL* rect, const std::u16string& text,
                                const std::vector<PointD>& advances) {
    if (!fonts_) fonts_ = std::make_shared<TextFonts>();
    // Under LAYOUT_RTL GDI mirrors where a run starts, its rectangle and the
    // side its alignment reaches to, never the glyphs: the run is laid out
    // on the unmirrored axes from the mirrored reference point.
    const bool mirrored = (state_.layout & LAYOUT_RTL) != 0;
    const Matrix mirroredDevice = toDevice();
    const Matrix device = mirrored ? state_.world.then(pageTransform()).then(toSurface_) : mirroredDevice;
    // A rectangle empty in its own axes (as {0, 0, -1, -1}) opaques and clips nothing.
    const bool emptyRect = rect && ((double(rect->right) - rect->left) * device.m11 <= 0 ||
                                    (double(rect->bottom) - rect->top) * device.m22 <= 0) &&
                           device.m12 == 0 && device.m21 == 0;
    if (emptyRect) rect = nullptr;
    std::optional<RECTL> deviceBox;
    if (rect) deviceBox = surfaceRect(mirroredDevice, rect->left, rect->top, rect->right, rect->bottom);
    const bool opaqueRect = rect && (options & ETO_OPAQUE);
    if (text.empty() && !opaqueRect) return true;
    const LOGFONTW& lf = state_.font;
    bool pastLimit = false;
    const std::shared_ptr<LoadedFont> font = fonts_->load(lf, pastLimit);
    if (pastLimit) ++textPastFontLimit_;
    if (!font) {
        refused("loading the font");
        return false;
    }
    const FontFacts& facts = font->facts;
    const double upem = facts.unitsPerEm > 0 ? facts.unitsPerEm : 1000;

    // The em in logical units: a negative height is the em, a positive one
    // the cell (ascent and descent); no height is 12 points.
    const double scale = std::sqrt(std::abs(device.m11 * device.m22 - device.m12 * device.m21));
    const double cell = double(facts.winAscender) + facts.winDescender;
    double em = lf.lfHeight < 0 ? -double(lf.lfHeight)
                : lf.lfHeight > 0 && cell > 0 ? lf.lfHeight * upem / cell
                                             : 12.0 / 72.0 * dc_.caps().ulLogPixelsY / (scale > 0 ? scale : 1);
    const double emWidth = lf.lfWidth != 0 && facts.averageWidth > 0 ? std::abs(double(lf.lfWidth)) * upem / facts.averageWidth
                                                                      : em;
    // Text stays upright on a page whose y axis points up, as in GDI's
    // compatible mode; the escapement turns it counter-clockwise on the page.
    const double flip = device.m11 * device.m22 - device.m12 * device.m21 < 0 ? -1 : 1;
    const double angle = lf.lfEscapement / 10.0 * std::numbers::pi / 180;
    const double c = std::cos(angle), s = std::sin(angle);
    const PointD along{c, -flip * s}, down{s, flip * c};  // logical unit vectors
    const Matrix notional{emWidth / upem * along.x, emWidth / upem * along.y, em / upem * down.x, em / upem * down.y,
                          0, 0};
    const Matrix linear{device.m11, device.m12, device.m21, device.m22, 0, 0};
    const Matrix toDeviceFont = notional.then(linear);
    const XFORML xf{float(toDeviceFont.m11), float(toDeviceFont.m12), float(toDeviceFont.m21),
                    float(toDeviceFont.m22), 0, 0};

    // Offsets of each glyph from the first along the baseline (logical).
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    std::vector<PointD> offsets(text.size());
    PointD pen{0, 0};
    // SetTextJustification's extra room is shared by the string's blanks.
    const int breaks = state_.breakCount > 0 ? std::count(text.begin(), text.end(), u' ') : 0;
    const bool justified = !glyphIndices && breaks > 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        offsets[i] = pen;
        if (i < advances.size()) {
            const PointD a = advances[i];
            if (options & ETO_PDY) {
                pen.x += a.x;
                pen.y += a.y;
            } else {
                pen.x += a.x * along.x;
                pen.y += a.x * along.y;
            }
            continue;
        }
        double w = font->advance(text[i], glyphIndices) * emWidth / upem + state_.charExtra;
        if (justified && text[i] == u' ') w += state_.breakExtra / breaks;
        pen.x += w * along.x;
        pen.y += w * along.y;
    }
    const double width = pen.x * along.x + pen.y * along.y;

    // The reference point and the alignment.
    const UINT align = state_.textAlign;
    PointD start = (align & TA_UPDATECP) ? state_.position : origin;
    double shift = 0;
    if ((align & TA_HORIZONTAL_MASK) == TA_CENTER) shift = -width / 2;
    else if (((align & TA_HORIZONTAL_MASK) == TA_RIGHT) != mirrored) shift = -width;
    const double ascent = facts.winAscender * em / upem, descent = facts.winDescender * em / upem;
    double drop = 0;
    if ((align & TA_VERTICAL_MASK) == TA_TOP) drop = ascent;
    else if ((align & TA_VERTICAL_MASK) == TA_BOTTOM) drop = -descent;
    PointD anchor = start;
    if (mirrored) {
        // The logical point that the unmirrored axes put where the mirrored ones put `start`.
        const PointD want = mirroredDevice.apply(start), have = device.apply(start);
        const double det = device.m11 * device.m22 - device.m12 * device.m21;
        if (det != 0) {
            const double ex = want.x - have.x, ey = want.y - have.y;
            anchor.x += (ex * device.m22 - ey * device.m21) / det;
            anchor.y += (ey * device.m11 - ex * device.m12) / det;
        }
    }
    const PointD base{anchor.x + shift * along.x + drop * down.x, anchor.y + shift * along.y + drop * down.y};
    if (align & TA_UPDATECP) {
        if ((align & TA_HORIZONTAL_MASK) == TA_LEFT) state_.position = {start.x + pen.x, start.y + pen.y};
        else if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT) state_.position = {start.x - pen.x, start.y - pen.y};
    }
    if (state_.breakCount > 0) state_.breakExtra = 0, state_.breakCount = 0;  // spent on this string

    std::vector<POINTL> origins;
    origins.reserve(offsets.size());
    for (const PointD& o : offsets) {
        const PointD d = device.apply({base.x + o.x, base.y + o.y});
        origins.push_back(POINTL{roundToLong(std::clamp(d.x, -1e7, 1e7)), roundToLong(std::clamp(d.y, -1e7, 1e7))});
    }

    // The opaque rectangle: the one given, or the text's box in an opaque background mode.
    std::optional<RECTL> opaque;
    if (opaqueRect) {
        opaque = deviceBox;
    } else if (state_.bkMode == OPAQUE && !text.empty()) {
        std::vector<PointD> corners = {{0, -ascent}, {width, -ascent}, {width, descent}, {0, descent}};
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const PointD& k : corners) {
            const PointD d = device.apply({base.x + k.x * along.x + k.y * down.x, base.y + k.x * along.y + k.y * down.y});
            x0 = std::min(x0, d.x), x1 = std::max(x1, d.x), y0 = std::min(y0, d.y), y1 = std::max(y1, d.y);
        }
        opaque = surfaceRect(Matrix{}, x0, y0, x1, y1);  // rounded within the device's range
    }

    // The clip of this call: the context's, and the rectangle with ETO_CLIPPED.
    HostClip clip;
    std::optional<Region> region;
    if (state_.clip) region = *state_.clip;
    if (rect && (options & ETO_CLIPPED))
        region = region ? region->combine(Region(*deviceBox), RegionOp::And) : Region(*deviceBox);
    if (region) {
        if (region->empty()) return true;  // nothing visible
        clip.setRegion(region->rects());
    }

    auto key = std::make_pair(font.get(), std::array<float, 4>{xf.eM11, xf.eM12, xf.eM21, xf.eM22});
    auto& realized = fonts_->realized[key];
    if (!realized) {
        realized = std::make_unique<HostFont>(font->file, font->faceIndex, facts, font->simulations, xf);
        realized->outline = [font, xf](HGLYPH glyph, HostPath& path) { return font->outline(glyph, xf, path); };
    }
    std::vector<HGLYPH> glyphs;
    glyphs.reserve(text.size());
    for (char16_t c : text) glyphs.push_back(font->glyph(c, glyphIndices));
    HostString string(text, std::move(glyphs), std::move(origins), glyphIndices, !advances.empty());
    HostBrush fore, back;
    fore.bo.iSolidColor = state_.textColor & 0xFFFFFF;
    back.bo.iSolidColor = state_.bkColor & 0xFFFFFF;
    if (!(surfaceHooks(dc_.surface()->hsurf) & HOOK_TEXTOUT)) return true;
    auto* call = dc_.driver().entry<decltype(DrvTextOut)>(INDEX_DrvTextOut);
    POINTL brushOrigin = state_.brushOrigin;
    RECTL opaqueBox = opaque.value_or(RECTL{});
    const bool ok = call && call(dc_.surface(), &string.so, &realized->fo, &clip.co, nullptr,
                                 opaque ? &opaqueBox : nullptr, &fore.bo, &back.bo, &brushOrigin, 0x0D0D);
    if (!ok) refused("DrvTextOut");
    return ok;
}

}  // namespace hostgdi
