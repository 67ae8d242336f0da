// One font of the document (/TTn): what the first selection asked for, how
// its text is coded, the glyphs shown with it, and, at the end of the
// document, its font dictionary, descendant, descriptor, font program and
// ToUnicode map.
#pragma once

#include "engine/page/resources.h"
#include "engine/pdf/archive.h"
#include "engine/text/font_program.h"
#include "engine/text/text_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvi {

struct FontOptions {
    bool embed = false;
    bool subset = false;
    std::int32_t subsetThreshold = 100;  // percent
    // The PDF/A level the document claims: every font is embedded, and its
    // dictionaries are written as the level requires.
    ArchiveLevel archive = ArchiveLevel::None;
};

class PdfFont final : public FontResource {
public:
    // Reserves the font dictionary's number.
    PdfFont(DocumentWriter& writer, const FontRequest& request, const FontOptions& options, std::int32_t index);

    // The same font: name, character set, face name and the coding flags
    // agree; embedding, subsetting and weight do not take part.
    bool sameAs(const FontRequest& request) const;

    std::int32_t objectNumber() const override { return objectNumber_; }
    std::int32_t index() const override { return index_; }
    void writeObjects(DocumentWriter& writer) override;
    bool programEmbedded() const override { return embedProgram_; }

    const FontRequest& request() const { return request_; }
    bool embedded() const { return options_.embed; }
    bool twoByte() const { return twoByte_; }
    bool vertical() const { return request_.logFont.lfFaceName[0] == u'@'; }
    std::uint32_t codePage() const { return codePage_; }
    std::uint8_t charSet() const { return request_.logFont.lfCharSet; }
    const std::string& encodingName() const { return encodingName_; }

    // Records a glyph shown with the font under its key; a key already
    // recorded keeps its first entry. Runs on every glyph shown: the common
    // case, a glyph seen before, is decided here.
    void recordUse(const GlyphPlacement& entry, std::uint16_t key) {
        if (!seen_[key]) recordFirstUse(entry, key);
    }
    const std::vector<GlyphPlacement>& used() const { return used_; }
    std::uint16_t minKey() const { return minKey_; }
    std::uint16_t maxKey() const { return maxKey_; }

    // A private copy of the font file to embed from (a second call replaces it).
    void setFontData(const std::uint8_t* bytes, std::size_t size, std::int32_t faceIndex);

    // The /BaseFont name once the subset decision is made.
    std::string baseName(bool subsetTagged) const;

private:
    void recordFirstUse(const GlyphPlacement& entry, std::uint16_t key);
    struct Numbers;
    class Tables;
    void writeCidSet(DocumentWriter& writer, std::int32_t number) const;
    void writeFontDictionary(DocumentWriter& writer, Numbers& numbers, const std::string& name);
    void writeDescendant(DocumentWriter& writer, const Numbers& numbers, const std::string& name, Tables& tables,
                         const std::vector<GlyphPlacement>& byGlyph);
    void writeDescriptor(DocumentWriter& writer, Numbers& numbers, const std::string& name, Tables& tables);
    void writeFontFile(DocumentWriter& writer, const Numbers& numbers, const ByteVector& program, bool trueType);

    FontRequest request_;
    FontOptions options_;
    std::int32_t index_;
    std::int32_t objectNumber_;
    std::uint32_t codePage_;
    bool twoByte_;
    std::string encodingName_;
    std::vector<GlyphPlacement> used_;
    std::vector<std::uint16_t> keys_;  // the key of each used entry
    std::vector<bool> seen_ = std::vector<bool>(0x10000, false);  // by key
    std::uint16_t minKey_ = 0xFFFF;
    std::uint16_t maxKey_ = 0;
    ByteVector fontData_;
    bool embedProgram_ = false;  // decided when the objects are written
    std::vector<std::uint16_t> programGlyphs_;  // of a subset program, ascending
    std::int32_t faceIndex_ = 0;
};

}  // namespace korvi
