/*
 * Finds font files through fontconfig and opens them with FreeType, keeping both answers and faces
 * for reuse. match turns a description or pattern into a FontLocation, and open turns that into a
 * shared FontFace. The mutex in Library guards both caches, fontconfig and the creation and
 * freeing of faces, while each face has its own mutex for calls on it. Dropping the last reference
 * to a face while holding the library mutex would deadlock, because the face's destructor takes
 * it.
 */
#include "platform/host/font_faces.h"

#include "platform/host/fontconfig_leaks.h"
#include "platform/utf8.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

namespace platform {

// Creating and freeing faces changes the library's state, and fontconfig's
// configuration is loaded once: both go under this lock.
struct FontFace::Library {
    FT_Library ft = nullptr;
    std::mutex mutex;
    // FreeType frees the faces still open along with the library, so this has to come after every
    // FT_Done_Face; the pointer each face holds to its Library ensures that.
    ~Library() {
        if (ft) FT_Done_FreeType(ft);
    }
};

namespace {

std::string toUtf8(WStringView text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone
        // surrogate is passed on unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        velmo::appendUtf8(out, c);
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
        // No language is asked for, and the match rests on family and style.
        default: return nullptr;
    }
}

// fontconfig's best font for a pattern, which this destroys.
std::optional<FontLocation> bestMatch(FcPattern* pattern) {
    // Both substitutions have to run before FcFontMatch: the configuration's rules first, then
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return std::nullopt;
    std::optional<FontLocation> match;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        // The string belongs to found, so it is copied before found is destroyed.
        match = FontLocation{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(found);
    return match;
}

}  // namespace

FontFace::~FontFace() {
    // The lock is released when the body ends, before library_ lets go, so the mutex cannot vanish
    // while held.
    const std::lock_guard lock(library_->mutex);
    FT_Done_Face(face_);
}

std::optional<std::vector<std::uint8_t>> FontFace::table(std::uint32_t tag) {
    const auto face = use();
    FT_ULong length = 0;
    // With a null buffer and length 0, FreeType only reports the table's size. The Use taken above
    // spans both calls.
    if (FT_Load_Sfnt_Table(face.get(), tag, 0, nullptr, &length) != 0 || length == 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    if (FT_Load_Sfnt_Table(face.get(), tag, 0, bytes.data(), &length) != 0) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

FontFaces& FontFaces::process() {
    static FontFaces faces;
    return faces;
}

FontFaces::FontFaces() : library_(std::make_shared<FontFace::Library>()) {
    // Without FreeType, open returns null, while match still works.
    if (FT_Init_FreeType(&library_->ft) != 0) library_->ft = nullptr;
}

FontFaces::~FontFaces() {
    std::map<FontLocation, std::shared_ptr<FontFace>> faces;
    {
        const std::lock_guard lock(library_->mutex);
        faces.swap(faces_);
    }
    // Freed outside the lock each face takes to close; a face still held
    // elsewhere keeps the library until it goes.
}

std::optional<FontLocation> FontFaces::match(const FontSpec& spec) {
    WStringView face(spec.faceName);
    if (!face.empty() && face.front() == u'@') face.remove_prefix(1);  // vertical form of the same face
    const char* lang = languageOf(spec.charSet);
    // Whatever the pattern below takes from spec has to be in this key, or different requests
    // would share one answer. Weight 0 becomes 400, so both find the same entry.
    MatchKey key{toUtf8(face), spec.weight > 0 ? spec.weight : 400, spec.italic, lang ? lang : ""};
    const std::lock_guard lock(library_->mutex);
    if (auto it = matches_.find(key); it != matches_.end()) return it->second;
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::string& family = std::get<0>(key);
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::get<1>(key)));
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    std::optional<FontLocation> found = bestMatch(pattern);
    // A full cache is emptied whole. Failed matches are stored too, so fontconfig is not searched
    // again for them.
    if (matches_.size() >= kMostMatches) matches_.clear();
    // Moved only now because family refers into key.
    matches_.emplace(std::move(key), found);
    return found;
}

// Asks fontconfig on every call; only descriptions are cached.
std::optional<FontLocation> FontFaces::match(const std::string& pattern) {
    const std::lock_guard lock(library_->mutex);
    if (!FcInit()) return std::nullopt;
    FcPattern* parsed = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!parsed) return std::nullopt;
    return bestMatch(parsed);
}

std::shared_ptr<FontFace> FontFaces::open(const FontLocation& where) {
    // Held from lookup to insertion, so two threads asking for one location cannot both open it.
    const std::lock_guard lock(library_->mutex);
    if (auto it = faces_.find(where); it != faces_.end()) return it->second;
    if (!library_->ft) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library_->ft, where.file.c_str(), where.index, &face) != 0) return nullptr;
    std::shared_ptr<FontFace> opened(new FontFace(library_, face));
    if (faces_.size() < kMostFaces) faces_.emplace(where, opened);
    return opened;
}

}  // namespace platform
