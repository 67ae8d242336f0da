// Host only: the one owner of FreeType faces and fontconfig matching. The
// system's fonts (fonts.cpp), the drawing front's text and the command's
// glyph layout all find their font files here and share the faces opened
// from them, one per file and number in a collection.
#pragma once

#include "platform/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

// A font file and the font's number in it (fontconfig's index: a collection
// number, with a named instance in the high 16 bits).
struct FontLocation {
    std::string file;
    int index = 0;
    auto operator<=>(const FontLocation&) const = default;
};

class FontFaces;

// One opened face. FreeType lets one thread at a time use a face: hold a
// Use while calling FreeType on it.
class FontFace {
public:
    class Use {
    public:
        FT_Face get() const { return face_; }
        FT_Face operator->() const { return face_; }

    private:
        friend class FontFace;
        Use(std::mutex& mutex, FT_Face face) : lock_(mutex), face_(face) {}
        std::unique_lock<std::mutex> lock_;
        FT_Face face_;
    };

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    Use use() { return Use(mutex_, face_); }
    // A table by its big-endian tag, whole; tag 0 is the whole file. Nothing
    // when the font lacks it.
    std::optional<std::vector<std::uint8_t>> table(std::uint32_t tag);

    struct Library;  // FreeType's library handle and its lock

private:
    friend class FontFaces;
    FontFace(std::shared_ptr<Library> library, FT_Face face) : library_(std::move(library)), face_(face) {}

    std::shared_ptr<Library> library_;  // outlives every face opened from it
    FT_Face face_;
    std::mutex mutex_;
};

class FontFaces {
public:
    // The process's owner; its faces are freed at exit, or when the last
    // part still holding one lets it go.
    static FontFaces& process();
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // fontconfig's choice for a LOGFONTW-like description: the family (a
    // vertical '@' form as its face), weight, slant, and the language of the
    // character set. Nothing when fontconfig has no scalable font.
    std::optional<FontLocation> match(const FontSpec& spec);
    // fontconfig's choice for a pattern in its own syntax ("Liberation Sans:bold").
    std::optional<FontLocation> match(const std::string& pattern);

    // The face at `where`, opened once and shared; null when FreeType cannot
    // read it. Past kMostFaces files a face is opened for its caller alone.
    std::shared_ptr<FontFace> open(const FontLocation& where);

    static constexpr std::size_t kMostFaces = 256;
    // Descriptions whose match is kept: fontconfig's substitution takes about
    // a millisecond and each document asks again for the fonts of the last.
    static constexpr std::size_t kMostMatches = 4096;

private:
    FontFaces();
    // The family, weight, slant and language a description is matched by.
    using MatchKey = std::tuple<std::string, int, bool, std::string>;
    std::shared_ptr<FontFace::Library> library_;
    std::map<FontLocation, std::shared_ptr<FontFace>> faces_;
    std::map<MatchKey, std::optional<FontLocation>> matches_;
};

}  // namespace platform
