#include "engine/text/text_showing.h"

#include "engine/document/document.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/text/pdf_font.h"
#include "platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace korvi {

PdfFont& selectFont(Document& document, const FontRequest& request, const FontOptions& options) {
    DocumentResources& resources = document.resources();
    PdfFont* font = nullptr;
    for (const auto& existing : resources.fonts()) {
        auto* candidate = dynamic_cast<PdfFont*>(existing.get());
        if (candidate && candidate->sameAs(request)) {
            font = candidate;
            break;
        }
    }
    if (!font) {
        const auto index = static_cast<std::int32_t>(resources.fonts().size() + 1);
        FontOptions kept = options;
        // An archive file embeds every font it shows.
        kept.archive = document.archiveLevel();
        if (kept.archive != ArchiveLevel::None) kept.embed = true;
        font = static_cast<PdfFont*>(
            &resources.addFont(std::make_unique<PdfFont>(document.writer(), request, kept, index)));
    }
    resources.setCurrentFont(font);
    if (PageContent* page = document.page()) page->useFont(*font);
    return *font;
}

PdfFont* currentFont(Document& document) { return dynamic_cast<PdfFont*>(document.resources().currentFont()); }

namespace {

// 15 degrees, the slant of simulated italics.
const double kItalicShear = std::tan(0.26179939166666666);
// The outline that thickens simulated bold, a fiftieth of an em wide.
constexpr double kBoldStrokeWidth = 0.02;
// A glyph of a vertical face is turned a quarter to the left in its column,
// as GDI draws such faces: across the column it is placed by how far the
// font's ascender departs from the 0.88 em of a CJK em box (880 of 1000
// units), and along it the turned box is centred, half an em.
constexpr double kVerticalEmAscent = 0.88;
constexpr double kHalfEm = 0.5;

// The text of one text object, gathered in one buffer and handed to the
// stream at once: runs are many and short, and most glyphs cost a few bytes,
// so everything here writes through a pointer into room made beforehand.
class RunText {
public:
    explicit RunText(std::size_t expected)
        : buffer_(std::make_unique_for_overwrite<char[]>(expected)), capacity_(expected) {}

    // Room for at least n more characters, at the cursor.
    char* room(std::size_t n) {
        if (capacity_ - used_ < n) grow(n);
        return cursor();
    }
    char* cursor() { return buffer_.get() + used_; }
    // The characters written at the cursor through room() end at `end`.
    void wroteUpTo(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    void integer(int value) {
        char* at = room(16);
        wroteUpTo(std::to_chars(at, at + 16, value).ptr);
    }
    void real(double value, int decimals) { used_ += writeRealText(room(maxRealChars(decimals)), value, decimals); }
    // Numbers with 5 decimals, blank-separated, then the operator.
    void numbers(std::initializer_list<double> values, std::string_view op) {
        bool first = true;
        for (double v : values) {
            if (!first) put(' ');
            real(v, 5);
            first = false;
        }
        put(op);
    }
    std::string_view text() const { return {buffer_.get(), used_}; }

private:
    [[gnu::noinline]] void grow(std::size_t n) {
        const std::size_t capacity = std::max(capacity_ * 2, used_ + n);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

// Where each glyph should start, against where the previous advance puts it,
// in thousandths of an em.
class GapMeter {
public:
    GapMeter(const TextTransform& t, bool vertical)
        : sx_(std::sqrt(double(t.m2) * t.m2 + double(t.m0) * t.m0)),
          sy_(std::sqrt(double(t.m1) * t.m1 + double(t.m3) * t.m3)),
          vertical_(vertical) {
        u_ = sy_ != 0 ? t.m3 / sy_ : 0;
        v_ = sx_ != 0 ? -t.m2 / sx_ : 0;
        k_ = (sx_ != 0 ? u_ * (t.m0 / sx_) : 0) - (sy_ != 0 ? v_ * (-t.m1 / sy_) : 0);
    }
    // A glyph's origin along the writing direction, the measure of `gap`.
    double along(const GlyphPlacement& g) const { return flat() ? 0 : (u_ * g.x - v_ * g.y) / k_; }
    // The gap after glyph `a` when the next glyph lies `next` along, `here`
    // being a's own; each position is computed once per glyph.
    double gap(const GlyphPlacement& a, double here, double next) const {
        if (flat()) return 0;
        double g = next - here - sx_ * a.advance * 0.001;
        if (vertical_) g = -g;
        return g / sx_ * 1000;
    }

private:
    bool flat() const { return k_ == 0 || sx_ == 0; }

    double sx_, sy_, u_ = 0, v_ = 0, k_ = 0;
    bool vertical_;
};

constexpr char kHex[] = "0123456789abcdef";

char* putHex4(char* p, unsigned value) {
    p[0] = kHex[(value >> 12) & 0xF];
    p[1] = kHex[(value >> 8) & 0xF];
    p[2] = kHex[(value >> 4) & 0xF];
    p[3] = kHex[value & 0xF];
    return p + 4;
}

// The most a glyph adds: its code (four hex digits, or an escaped byte) and
// an adjustment between the string's delimiters.
constexpr std::size_t kGlyphRoom = 4 + 2 + maxRealChars(1);

// How the glyphs of a run are coded, chosen once from its font.
enum class GlyphCoding {
    GlyphIndex,  // two-byte, embedded: the glyph index as four hex digits
    CodePage,    // two-byte, not embedded: the character in the font's code page, in hex
    SingleByte,  // the Windows Latin code of the character
    Symbol,      // the low byte of the character (the symbol character set)
};

GlyphCoding codingOf(const PdfFont& font) {
    if (font.twoByte()) return font.embedded() ? GlyphCoding::GlyphIndex : GlyphCoding::CodePage;
    return font.charSet() == 2 ? GlyphCoding::Symbol : GlyphCoding::SingleByte;
}

// The strings of two-byte codes are hexadecimal, single-byte ones literal.
struct Delimiters {
    char open;
    char close;
};

Delimiters delimitersOf(GlyphCoding coding) {
    return coding == GlyphCoding::GlyphIndex || coding == GlyphCoding::CodePage ? Delimiters{'<', '>'}
                                                                                 : Delimiters{'(', ')'};
}

// The run's transform as "cm" at its first glyph, then "BT" and the font at
// size 1. The transform comes before the text object, which may hold no
// "cm"; the caller's save block ("q" ... "Q") ends it with the run.
void writeRunStart(RunText& text, const PdfFont& font, const TextTransform& t, const GlyphPlacement& first) {
    text.numbers({t.m0, -t.m1, -t.m2, t.m3, t.dx + first.x, t.dy + first.y}, " cm\r\nBT\r\n/TT");
    text.integer(font.index());
    text.put(" 1 Tf\r\n");
}

// The text matrix: a vertical face turned, and simulated italics sheared.
void writeTextMatrix(RunText& text, const PdfFont& font, bool simulatedItalic) {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    if (font.vertical()) {
        const FontRequest& r = font.request();
        const double ascender = r.unitsPerEm != 0 ? static_cast<double>(r.ascender) / r.unitsPerEm : 0;
        a = 0, b = 1, c = -1, d = 0, e = ascender - kVerticalEmAscent, f = ascender - kHalfEm;
    }
    if (simulatedItalic) {
        a += b * kItalicShear;
        c += d * kItalicShear;
        e += f * kItalicShear;
    }
    text.numbers({a, b, c, d, e, f}, " Tm\r\n");
}

// Outlined text is stroked; simulated bold is filled and stroked thin.
void writeRenderMode(RunText& text, const RunStyle& style) {
    if (style.outline) {
        text.put("1 Tr\r\n1 J 1 j 0.02 w 10 M []0 d\r\n");
    } else if (style.simulatedBold) {
        text.put("2 Tr\r\n0 J 0 j ");
        text.real(kBoldStrokeWidth, 5);
        text.put(" w 1 M []0 d\r\n");
    }
}

// One glyph's code at the cursor, its use recorded under its key; where the
// code ends.
char* writeGlyph(RunText& text, PdfFont& font, const GlyphPlacement& g, GlyphCoding coding, bool byUnicode) {
    switch (coding) {
    case GlyphCoding::GlyphIndex:
        font.recordUse(g, byUnicode ? g.unicode : g.ansiCode);
        return putHex4(text.room(kGlyphRoom), g.glyph);
    case GlyphCoding::CodePage: {
        font.recordUse(g, byUnicode ? g.unicode : g.ansiCode);
        const std::string bytes = platform::toCodePage(font.codePage(), g.unicode, ' ');
        char* p = text.room(2 * bytes.size() + kGlyphRoom);
        for (char byte : bytes) {
            *p++ = kHex[static_cast<std::uint8_t>(byte) >> 4];
            *p++ = kHex[byte & 0xF];
        }
        return p;
    }
    case GlyphCoding::SingleByte:
    case GlyphCoding::Symbol:
        break;
    }
    std::uint8_t code = g.ansiCode;
    if (coding == GlyphCoding::Symbol) {
        // The font's used list keeps the code as the glyph's character too.
        code = static_cast<std::uint8_t>(g.unicode & 0xFF);
        GlyphPlacement used = g;
        used.unicode = code;
        font.recordUse(used, code);
    } else {
        // The code is the key of a single-byte font: its /Widths are by code.
        font.recordUse(g, code);
    }
    char* p = text.room(kGlyphRoom);
    if (code == '(' || code == ')' || code == '\\') *p++ = '\\';
    *p++ = static_cast<char>(code);
    return p;
}

// The gap before the next glyph, gathered in `pending` (thousandths of an
// em); once it passes one thousandth it is written, negated, between the
// string's pieces.
char* writeGap(char* p, double gap, double& pending, Delimiters d) {
    pending += gap;
    if (std::fabs(pending) <= 1) return p;
    *p++ = d.close;
    p += writeRealText(p, -pending, 1);
    *p++ = d.open;
    pending = 0;
    return p;
}

}  // namespace

void writeTextRun(OutputStream& out, PdfFont& font, const TextTransform& t, const GlyphPlacement* entries,
                  std::size_t count, const RunStyle& style) {
    if (count == 0) return;
    RunText text(count * 8 + 2 * kGlyphRoom);
    writeRunStart(text, font, t, entries[0]);
    writeTextMatrix(text, font, style.simulatedItalic);
    writeRenderMode(text, style);

    const GlyphCoding coding = codingOf(font);
    const bool byUnicode = font.charSet() != 0 || font.request().needsUnicode != 0;
    const Delimiters delimiters = delimitersOf(coding);
    const GapMeter meter(t, font.vertical());
    text.put('[');
    text.put(delimiters.open);
    double pending = 0;
    double here = meter.along(entries[0]);
    for (std::size_t i = 0; i < count; ++i) {
        char* p = writeGlyph(text, font, entries[i], coding, byUnicode);
        if (i + 1 < count) {
            const double next = meter.along(entries[i + 1]);
            p = writeGap(p, meter.gap(entries[i], here, next), pending, delimiters);
            here = next;
        }
        text.wroteUpTo(p);
    }
    text.put(delimiters.close);
    text.put("] TJ\r\nET\r\n");
    out.write(text.text());
}

}  // namespace korvi
