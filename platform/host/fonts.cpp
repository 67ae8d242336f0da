#include "platform/fonts.h"

#include "platform/codepage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <string>

namespace platform {

namespace {

std::string toUtf8(WStringView text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The language fontconfig should cover for a Windows character set.
const char* languageOf(BYTE charSet) {
    switch (charSet) {
        case 128: return "ja";
        case 129: case 130: return "ko";
        case 134: return "zh-cn";
        case 136: return "zh-tw";
        case 161: return "el";
        case 204: return "ru";
        case 177: return "he";
        case 178: return "ar";
        case 222: return "th";
        default: return nullptr;
    }
}

struct Match {
    std::string file;
    int index = 0;
};

std::optional<Match> matchFont(const FontSpec& spec) {
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    WStringView face(spec.faceName);
    if (!face.empty() && face.front() == u'@') face.remove_prefix(1);  // vertical form of the same face
    const std::string family = toUtf8(face);
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(spec.weight > 0 ? spec.weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* lang = languageOf(spec.charSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;
    std::optional<Match> match;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        match = Match{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(found);
    return match;
}

class FreeTypeFont final : public SystemFont {
public:
    FreeTypeFont(FT_Library library, FT_Face face, LONG height) : library_(library), face_(face), height_(height) {}
    ~FreeTypeFont() override {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    std::optional<std::vector<std::uint8_t>> data(std::uint32_t tag) override {
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &length) != 0 || length == 0) return std::nullopt;
        std::vector<std::uint8_t> bytes(length);
        if (FT_Load_Sfnt_Table(face_, tag, 0, bytes.data(), &length) != 0) return std::nullopt;
        bytes.resize(length);
        return bytes;
    }

    std::optional<FontMetrics> metrics() override {
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
        if (!hhea || face_->units_per_EM == 0) return std::nullopt;
        // Windows measures ascent and descent by usWinAscent and usWinDescent,
        // and puts the rest of the typographic line gap into external leading.
        const double winAscent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : hhea->Ascender;
        const double winDescent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -hhea->Descender;
        const double s = scale(winAscent + winDescent);
        FontMetrics m;
        m.ascent = round(winAscent * s);
        m.descent = round(winDescent * s);
        const int em = height_ < 0 ? -height_ : round(face_->units_per_EM * s);
        m.internalLeading = m.ascent + m.descent - em;
        const double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        m.externalLeading = gap > 0 ? round(gap * s) : 0;
        m.averageWidth = os2 && os2->version != 0xFFFF ? round(os2->xAvgCharWidth * s) : 0;
        // As GDI gives tmMaxCharWidth: the width of the font's bounding box.
        m.maximumWidth = round((face_->bbox.xMax - face_->bbox.xMin) * s);
        m.italicAngle = post ? round(post->italicAngle / 65536.0 * 10) : 0;
        return m;
    }

    std::optional<int> charWidth(char16_t character) override {
        const FT_UInt glyph = FT_Get_Char_Index(face_, character);
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return std::nullopt;
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        double cell = 0;
        if (os2 && os2->version != 0xFFFF) cell = os2->usWinAscent + os2->usWinDescent;
        else if (hhea) cell = hhea->Ascender - hhea->Descender;
        return round(static_cast<double>(advance) * scale(cell));
    }

    std::optional<int> codeWidth(unsigned codePage, unsigned code) override {
        const char16_t character = fromCodePage(codePage, code);
        if (character == 0) return charWidth(u' ');  // the default character
        return charWidth(character);
    }

private:
    static int round(double v) { return static_cast<int>(std::floor(v + 0.5)); }
    // Font units to the requested height: an em height, or a cell height.
    double scale(double cellUnits) const {
        if (height_ < 0) return static_cast<double>(-height_) / face_->units_per_EM;
        if (height_ > 0 && cellUnits > 0) return height_ / cellUnits;
        return 1000.0 / face_->units_per_EM;
    }

    FT_Library library_;
    FT_Face face_;
    LONG height_;
};

}  // namespace

std::unique_ptr<SystemFont> SystemFont::create(const FontSpec& spec) {
    const auto match = matchFont(spec);
    if (!match) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, match->file.c_str(), match->index, &face) != 0 || !FT_IS_SFNT(face)) {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<FreeTypeFont>(library, face, spec.height);
}

}  // namespace platform
