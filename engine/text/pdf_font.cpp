/*
 * Turns one font and the glyphs used with it into the PDF objects that describe it. The
 * constructor settles the coding and reserves the font's object number, recordFirstUse gathers the
 * glyphs, and writeObjects then writes the whole set. The writers share a Numbers record: the font
 * dictionary and the descriptor reserve numbers in it for objects that follow, and an optional
 * object whose number stays zero is not written. Table data comes through Tables, which prefers a
 * private copy to the system's font.
 */
#include "engine/text/pdf_font.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/flate_choice.h"
#include "engine/pdf/held_stream.h"
#include "engine/pdf/output_stream.h"
#include "engine/text/cmap_text.h"
#include "engine/text/font_names.h"
#include "engine/text/sfnt.h"
#include "platform/fonts.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

platform::FontSpec specOf(const KorviLogFont& lf) {
    platform::FontSpec spec;
    spec.height = lf.lfHeight;
    spec.weight = lf.lfWeight;
    spec.italic = lf.lfItalic != 0;
    spec.charSet = lf.lfCharSet;
    spec.pitchAndFamily = lf.lfPitchAndFamily;
    for (std::size_t k = 0; k < std::size(lf.lfFaceName) && lf.lfFaceName[k]; ++k)
        spec.faceName.push_back(static_cast<char16_t>(lf.lfFaceName[k]));
    return spec;
}

bool sameFace(const KorviLogFont& a, const KorviLogFont& b) {
    for (std::size_t k = 0; k < std::size(a.lfFaceName); ++k) {
        if (a.lfFaceName[k] != b.lfFaceName[k]) return false;
        if (a.lfFaceName[k] == 0) return true;
    }
    return true;
}

std::string postScriptNameOf(const FontRequest& r) {
    return std::string(r.postScriptName, strnlen(r.postScriptName, sizeof r.postScriptName));
}

// Writes `held` as the data of stream object `number` with its dictionary;
// returns the data's length in the file (encrypted, when it is).
std::size_t writeHeldStream(DocumentWriter& writer, std::int32_t number, const std::string& dictionary,
                            const HeldStream& held) {
    OutputStream& out = writer.stream();
    writer.beginObject(number, false);
    out.write(dictionary);
    out.write("stream\r\n");
    // The length is known only once the data has been copied, hence the separate length objects.
    // The line break before endstream is not part of it.
    const std::size_t length = held.copyTo(writer, number);
    out.write("\r\nendstream\r\n");
    writer.endObject();
    return length;
}

void writeLengthObject(DocumentWriter& writer, std::int32_t number, std::size_t length) {
    writer.beginObject(number, true);
    writer.stream().printf("%d\r\n", static_cast<int>(length));
    writer.endObject();
}

void deflate(HeldStream& held, const std::uint8_t* bytes, std::size_t n) {
    // The coder has to be in place before the bytes are written, and finish() has to run before
    // the stream is copied out, so that the coded data is complete.
    held.setCoder(makeFlateCoder(held, FlateInput::Whole));
    held.write(bytes, n);
    held.finish();
}

// Stream object `number` of the bytes, Flate-coded, its length an object of
// its own written after it.
void writeDeflatedStream(DocumentWriter& writer, std::int32_t number, const std::uint8_t* bytes, std::size_t n) {
    HeldStream held;
    deflate(held, bytes, n);
    // Reserved now because the dictionary names it, though the length object is written after the
    // stream. In the nested call below the argument is evaluated first, which gives that order.
    const std::int32_t length = writer.newObject();
    char dictionary[80];
    std::snprintf(dictionary, sizeof dictionary, "<<\r\n/Length %d 0 R\r\n/Filter/FlateDecode\r\n>>\r\n", length);
    writeLengthObject(writer, length, writeHeldStream(writer, number, dictionary, held));
}

}  // namespace

// Where the font's tables and metrics come from: the private copy given by
// the driver, else the system's font for the request.
class PdfFont::Tables {
public:
    Tables(const PdfFont& font) : font_(font), system_(platform::SystemFont::create(specOf(font.request_.logFont))) {}

    std::optional<ByteVector> table(std::uint32_t tag) {
        // Once a private copy is set, a table it lacks counts as missing. There is no fallback to
        // the system's font, whose glyph numbers could differ.
        if (!font_.fontData_.empty()) {
            const auto bytes = sfnt::tableBytes(font_.fontData_, font_.faceIndex_, tag);
            if (!bytes) return std::nullopt;
            return ByteVector(bytes->begin(), bytes->end());
        }
        if (!system_) return std::nullopt;
        return system_->data(tag);
    }
    // Metrics and widths come from the system's font even when the tables come from the private
    // copy. Without a system font they fall back to default metrics and a width of 0.
    platform::FontMetrics metrics() {
        if (!system_) return {};
        return system_->metrics().value_or(platform::FontMetrics{});
    }
    int charWidth(unsigned c) { return system_ ? system_->charWidth(static_cast<char16_t>(c)).value_or(0) : 0; }
    int codeWidth(unsigned code) { return system_ ? system_->codeWidth(font_.codePage_, code).value_or(0) : 0; }

private:
    const PdfFont& font_;
    std::unique_ptr<platform::SystemFont> system_;
};

struct PdfFont::Numbers {
    std::int32_t descriptor = 0;
    std::int32_t descendant = 0;
    std::int32_t fontFile = 0;
    std::int32_t toUnicode = 0;
    std::int32_t cidSet = 0;
};

// The object number is taken here so that other objects can refer to the font before writeObjects
// has run.
PdfFont::PdfFont(DocumentWriter& writer, const FontRequest& request, const FontOptions& options, std::int32_t index)
    : request_(request), options_(options), index_(index), objectNumber_(writer.newObject()) {
    const std::uint8_t charSet = request_.logFont.lfCharSet;
    codePage_ = codePageOf(charSet);
    twoByte_ = request_.needsUnicode != 0 || isTwoByteCodePage(codePage_);
    encodingName_ = korvi::encodingName(charSet, vertical(), request_.needsUnicode != 0, options_.embed);
    request_.postScriptName[sizeof request_.postScriptName - 1] = 0;
    // A CID-keyed CFF program has no glyph names for single-byte codes to
    // reach: such a font is embedded as a two-byte font coded by glyph index.
    if (!twoByte_ && options_.embed && request_.cffOutlines) {
        // setFontData cannot have run yet, so the system's font is asked. If it cannot be opened
        // or has no 'CFF ' table, the font stays single-byte.
        const auto system = platform::SystemFont::create(specOf(request_.logFont));
        const auto cff = system ? system->data(sfnt::tag("CFF ")) : std::nullopt;
        if (cff && isCidKeyedCff(*cff)) {
            twoByte_ = true;
            encodingName_ = vertical() ? "Identity-V" : "Identity-H";
        }
    }
}

bool PdfFont::sameAs(const FontRequest& other) const {
    return std::strncmp(request_.postScriptName, other.postScriptName, sizeof other.postScriptName) == 0 &&
           request_.logFont.lfCharSet == other.logFont.lfCharSet && sameFace(request_.logFont, other.logFont) &&
           (request_.needsUnicode != 0) == (other.needsUnicode != 0) &&
           (request_.cffOutlines != 0) == (other.cffOutlines != 0);
}

// Does not test seen_ itself, so a repeated key would add a second entry. used_ and keys_ grow
// together: used_[k] belongs to keys_[k], which the /Widths loop relies on.
void PdfFont::recordFirstUse(const GlyphPlacement& entry, std::uint16_t key) {
    seen_[key] = true;
    if (used_.size() == used_.capacity()) used_.reserve(used_.size() + 1024);
    used_.push_back(entry);
    keys_.push_back(key);
    minKey_ = std::min(minKey_, key);
    maxKey_ = std::max(maxKey_, key);
}

void PdfFont::setFontData(const std::uint8_t* bytes, std::size_t size, std::int32_t faceIndex) {
    fontData_.assign(bytes, bytes + size);
    faceIndex_ = faceIndex;
}

std::string PdfFont::baseName(bool subsetTagged) const {
    // The name keeps within the 128 bytes of the name buffer with its tag.
    std::string name = pdfNameOf(postScriptNameOf(request_).substr(0, 120));
    if (!subsetTagged) return name;
    // The tag depends on the order of the glyphs, so they are sorted and repeats dropped: 5, 3, 5
    // becomes 3, 5. The same set then gives the same tag whatever order the text used.
    std::vector<std::uint16_t> glyphs;
    glyphs.reserve(used_.size());
    for (const GlyphPlacement& g : used_) glyphs.push_back(g.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return subsetTag(name, glyphs) + "+" + name;
}

// Settles the program first, because the name, the descendant and the descriptor depend on whether
// one is embedded and reduced. It must run after the last recordFirstUse, or later glyphs would
// lack widths and, in a subset, outlines.
void PdfFont::writeObjects(DocumentWriter& writer) {
    Tables tables(*this);
    std::optional<TrueTypeProgram> program;
    if (options_.embed && !request_.cffOutlines) {
        bool subset = false;
        if (options_.subset) {
            // Without a readable 'maxp' the glyph count is unknown, so the font is not reduced.
            const auto maxp = tables.table(sfnt::tag("maxp"));
            subset = maxp && keepSubset(options_.subsetThreshold, used_.size(), glyphCount(*maxp));
        }
        std::vector<std::uint16_t> glyphs;
        glyphs.reserve(used_.size());
        // Glyphs may repeat here; that is harmless, as markClosure returns at once for a glyph
        // already done. The vector must outlive the call below, since ProgramOptions holds just a
        // view of it.
        for (const GlyphPlacement& g : used_) glyphs.push_back(g.glyph);
        program = buildTrueTypeProgram([&](std::uint32_t tag) { return tables.table(tag); },
                                       ProgramOptions{twoByte_, subset, glyphs});
    }
    // A program without outlines (the font's data could not be read) would
    // only make readers fail: the font is then written without one.
    if (program && !sfnt::findTableOfFont(program->bytes, 0, sfnt::tag("glyf"))) program.reset();
    // Only a program whose glyphs were reduced carries a subset tag.
    const std::string name = baseName(program && program->subset);
    // Stays empty for a font embedded whole, and writeDescriptor takes that as the sign to leave
    // out /CIDSet.
    if (program && program->subset) programGlyphs_ = program->glyphs;

    // A copy is sorted because used_ has to stay in step with keys_. toUnicodeCMap expects its
    // glyphs in ascending order.
    std::vector<GlyphPlacement> byGlyph = used_;
    if (twoByte_ && options_.embed) {
        std::stable_sort(byGlyph.begin(), byGlyph.end(),
                         [](const GlyphPlacement& a, const GlyphPlacement& b) { return a.glyph < b.glyph; });
    }
    std::optional<ByteVector> cff;
    if (options_.embed && request_.cffOutlines) cff = tables.table(sfnt::tag("CFF "));
    // Has to be set before the writers below, which read it to decide on /CIDToGIDMap and the font
    // file entry. A font meant to be embedded whose data could not be read ends up false here and
    // is written without a program.
    embedProgram_ = program.has_value() || (cff && !cff->empty());
    Numbers numbers;
    // The order matters: the font dictionary reserves the descriptor, descendant and ToUnicode
    // numbers, and the descriptor reserves those of the font file and the CIDSet.
    writeFontDictionary(writer, numbers, name);
    if (twoByte_) writeDescendant(writer, numbers, name, tables, byGlyph);
    writeDescriptor(writer, numbers, name, tables);
    // fontFile is set only when embedProgram_ is true, so without a TrueType program cff is known
    // to hold data and may be dereferenced.
    if (numbers.fontFile) writeFontFile(writer, numbers, program ? program->bytes : *cff, program.has_value());
    if (numbers.cidSet) writeCidSet(writer, numbers.cidSet);
    if (numbers.toUnicode) {
        const std::string text = toUnicodeCMap(index_, byGlyph);
        writeDeflatedStream(writer, numbers.toUnicode, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
}

void PdfFont::writeFontDictionary(DocumentWriter& writer, Numbers& numbers, const std::string& name) {
    OutputStream& out = writer.stream();
    writer.beginObject(objectNumber_, true);
    out.write("<<\r\n/Type /Font\r\n");
    if (twoByte_) out.write("/Subtype /Type0\r\n");
    else if (request_.cffOutlines) out.write("/Subtype /Type1\r\n");
    else out.write("/Subtype /TrueType\r\n");
    out.printf("/Name /TT%d\r\n", index_);
    out.printf("/BaseFont /%s\r\n", name.c_str());
    numbers.descriptor = writer.newObject();
    if (twoByte_) {
        numbers.descendant = writer.newObject();
        out.printf("/DescendantFonts [ %d 0 R ]\r\n", numbers.descendant);
        if (options_.embed) {
            numbers.toUnicode = writer.newObject();
            out.printf("/ToUnicode %d 0 R\r\n", numbers.toUnicode);
        }
    } else {
        out.printf("/FontDescriptor %d 0 R\r\n", numbers.descriptor);
        out.printf("/FirstChar %d\r\n", minKey_);
        out.printf("/LastChar %d\r\n", maxKey_);
        out.write("/Widths[ ");
        if (!used_.empty()) {
            // Keys 65 and 67 make three entries; 66, not used, keeps width 0. The array has to
            // cover every code from /FirstChar to /LastChar.
            std::vector<int> widths(maxKey_ - minKey_ + 1, 0);
            for (std::size_t k = 0; k < used_.size(); ++k) widths[keys_[k] - minKey_] = used_[k].advance;
            for (int w : widths) out.printf("%d ", w);
        }
        out.write("]\r\n");
    }
    // A symbolic TrueType font of an archive file is coded through its own
    // 'cmap' alone: PDF/A allows it no /Encoding.
    if (twoByte_ || charSet() != 2 || options_.archive == ArchiveLevel::None)
        out.printf("/Encoding /%s\r\n", encodingName_.c_str());
    out.write(">>\r\n");
    writer.endObject();
}

void PdfFont::writeDescendant(DocumentWriter& writer, const Numbers& numbers, const std::string& name,
                              Tables& tables, const std::vector<GlyphPlacement>& byGlyph) {
    OutputStream& out = writer.stream();
    writer.beginObject(numbers.descendant, true);
    out.write("<<\r\n/Type /Font\r\n");
    // CFF outlines can only be shown through a CIDFontType0 descendant.
    out.write(request_.cffOutlines ? "/Subtype /CIDFontType0\r\n" : "/Subtype /CIDFontType2\r\n");
    out.printf("/BaseFont /%s", name.c_str());
    out.printf("/FontDescriptor %d 0 R\r\n", numbers.descriptor);
    // CIDs are glyph indices; PDF/A wants the map said, not implied.
    if (embedProgram_ && !request_.cffOutlines) out.write("/CIDToGIDMap /Identity\r\n");
    out.write("/CIDSystemInfo\r\n<<\r\n/Registry ");
    out.writeLiteral("(Adobe)", 7, numbers.descendant, 0);
    out.write("\r\n/Ordering ");
    const std::string_view ordering = orderingOf(charSet());
    out.writeLiteral(ordering.data(), ordering.size(), numbers.descendant, 0);
    out.write("\r\n/Supplement 2\r\n>>\r\n/DW 1000\r\n");
    if (options_.embed) {
        out.write("/W [");
        // Glyph 36 with an advance of 667 gives " 36[ 667 ]". This branch closes the dictionary
        // itself; in the other one the text of fixedWidths is the last thing before endObject, so
        // that text has to bring the closing brackets.
        for (const GlyphPlacement& g : byGlyph) out.printf(" %d[ %d ]", g.glyph, g.advance);
        out.write("]\r\n>>\r\n");
    } else {
        out.write(fixedWidths(
            charSet(), [&](unsigned c) { return tables.charWidth(c); },
            [&](unsigned code) { return tables.codeWidth(code); }));
    }
    writer.endObject();
}

void PdfFont::writeDescriptor(DocumentWriter& writer, Numbers& numbers, const std::string& name, Tables& tables) {
    const platform::FontMetrics m = tables.metrics();
    OutputStream& out = writer.stream();
    writer.beginObject(numbers.descriptor, true);
    out.write("<<\r\n/Type /FontDescriptor\r\n");
    out.printf("/FontName /%s\r\n", name.c_str());
    // Flag bits of the PDF font descriptor: 5 is fixed pitch plus symbolic, 6 serif plus symbolic,
    // 32 nonsymbolic.
    if (twoByte_) out.write("/Flags 5\r\n");
    else if (charSet() == 2) out.write("/Flags 6\r\n");
    else out.write("/Flags 32\r\n");
    // PDF wants distances below the baseline negative, so descent and leading change sign. A
    // descent of 212 with an external leading of 33 puts the lower edge at -245.
    out.printf("/FontBBox [ %d %d %d %d ]\r\n", -m.internalLeading, -m.externalLeading - m.descent, m.maximumWidth,
               m.ascent);
    out.printf("/MissingWidth %d\r\n", m.averageWidth);
    out.printf("/StemV %d\r\n", m.digitizedAspectY);
    out.printf("/StemH %d\r\n", m.digitizedAspectX);
    // The metric is divided down from tenths of a degree: -120 becomes -12, and fractions are
    // dropped.
    out.printf("/ItalicAngle %d\r\n", m.italicAngle / 10);
    out.printf("/CapHeight %d\r\n", m.ascent);
    out.printf("/Ascent %d\r\n", m.ascent);
    out.printf("/Descent %d\r\n", -m.descent);
    out.printf("/Leading %d\r\n", m.externalLeading);
    out.printf("/MaxWidth %d\r\n", m.maximumWidth);
    out.printf("/AvgWidth %d\r\n", m.averageWidth);
    if (embedProgram_) {
        numbers.fontFile = writer.newObject();
        out.printf(request_.cffOutlines ? "/FontFile3 %d 0 R\r\n" : "/FontFile2 %d 0 R\r\n", numbers.fontFile);
    }
    // PDF/A-1 lists the CIDs a subset of a CID font holds.
    if (twoByte_ && !programGlyphs_.empty() && options_.archive == ArchiveLevel::A1b) {
        numbers.cidSet = writer.newObject();
        out.printf("/CIDSet %d 0 R\r\n", numbers.cidSet);
    }
    out.write(">>\r\n");
    writer.endObject();
}

void PdfFont::writeCidSet(DocumentWriter& writer, std::int32_t number) const {
    // One bit a CID, the first the high bit of the first byte.
    std::vector<std::uint8_t> bits(programGlyphs_.back() / 8 + 1, 0);
    // The glyphs ascend, so back() is the highest and sizes the array. With 10 as the highest
    // there are two bytes, and glyph 10 sets 0x80 >> 2 = 0x20 in the second.
    for (std::uint16_t g : programGlyphs_) bits[g / 8] |= static_cast<std::uint8_t>(0x80 >> (g % 8));
    writeDeflatedStream(writer, number, bits.data(), bits.size());
}

void PdfFont::writeFontFile(DocumentWriter& writer, const Numbers& numbers, const ByteVector& program,
                            bool trueType) {
    const std::int32_t length = writer.newObject();
    HeldStream held;
    deflate(held, program.data(), program.size());
    char dictionary[128];
    if (trueType) {
        // /Length1 is the size of the program before compression, while /Length is the size in the
        // file as copyTo reports it. Both numbers are reserved ahead because the dictionary names
        // them.
        const std::int32_t length1 = writer.newObject();
        std::snprintf(dictionary, sizeof dictionary,
                      "<<\r\n/Filter /FlateDecode\r\n/Length %d 0 R\r\n/Length1 %d 0 R\r\n>>\r\n", length, length1);
        writeLengthObject(writer, length, writeHeldStream(writer, numbers.fontFile, dictionary, held));
        writeLengthObject(writer, length1, program.size());
        return;
    }
    // CFF outlines, unchanged: a CID-keyed program under a two-byte font, a
    // plain one under a Type1 font.
    std::snprintf(dictionary, sizeof dictionary, "<<\r\n/Filter /FlateDecode\r\n/Length %d 0 R\r\n/Subtype/%s\r\n>>\r\n",
                  length, twoByte_ ? "CIDFontType0C" : "Type1C");
    writeLengthObject(writer, length, writeHeldStream(writer, numbers.fontFile, dictionary, held));
}

}  // namespace korvi
