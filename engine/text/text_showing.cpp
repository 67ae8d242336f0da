#include "engine/text/text_showing.h"

#include "engine/document/document.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/text/pdf_font.h"
#include "engine/text/sfnt.h"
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
        font = static_cast<PdfFont*>(
            &resources.addFont(std::make_unique<PdfFont>(document.writer(), request, options, index)));
    }
    resources.setCurrentFont(font);
    if (PageContent* page = document.page()) page->useFont(*font);
    return *font;
}

PdfFont* currentFont(Document& document) { return dynamic_cast<PdfFont*>(document.resources().currentFont()); }

namespace {

// 15 degrees, the slant of simulated italics.
const double kItalicShear = std::tan(0.26179939166666666);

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

}  // namespace

void writeTextRun(OutputStream& out, PdfFont& font, const TextTransform& t, GlyphPlacement* entries,
                  std::size_t count, const RunStyle& style) {
    if (count == 0) return;
    RunText text(count * 8 + 2 * kGlyphRoom);
    text.put("BT\r\n/TT");
    text.integer(font.index());
    text.put(" 1 Tf\r\n");
    text.numbers({t.m0, -t.m1, -t.m2, t.m3, t.dx + entries[0].x, t.dy + entries[0].y}, " cm\r\n");

    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    const bool vertical = font.vertical();
    if (vertical) {
        const double rise = font.request().unitsPerEm != 0
                                ? static_cast<double>(font.request().ascender) / font.request().unitsPerEm
                                : 0;
        a = 0, b = 1, c = -1, d = 0, e = rise - 0.88, f = rise - 0.5;
    }
    if (style.simulatedItalic) {
        a += b * kItalicShear;
        c += d * kItalicShear;
        e += f * kItalicShear;
    }
    text.numbers({a, b, c, d, e, f}, " Tm\r\n");

    if (style.outline) {
        text.put("1 Tr\r\n1 J 1 j 0.02 w 10 M []0 d\r\n");
    } else if (style.simulatedBold) {
        text.put("2 Tr\r\n0 J 0 j ");
        text.real(0.02, 5);
        text.put(" w 1 M []0 d\r\n");
    }

    const GapMeter meter(t, vertical);
    const bool twoByte = font.twoByte();
    const bool byGlyph = twoByte && font.embedded();
    const bool byUnicode = font.charSet() != 0 || font.request().needsUnicode != 0;
    const bool symbol = font.charSet() == 2;
    const char open = twoByte ? '<' : '(';
    const char close = twoByte ? '>' : ')';
    text.put('[');
    text.put(open);
    double acc = 0;
    double here = meter.along(entries[0]);
    for (std::size_t i = 0; i < count; ++i) {
        GlyphPlacement& g = entries[i];
        char* p;
        if (byGlyph) {
            font.recordUse(g, byUnicode ? g.unicode : g.ansiCode);
            p = putHex4(text.room(kGlyphRoom), g.glyph);
        } else if (twoByte) {
            font.recordUse(g, byUnicode ? g.unicode : g.ansiCode);
            const std::string bytes = platform::toCodePage(font.codePage(), g.unicode, ' ');
            p = text.room(2 * bytes.size() + kGlyphRoom);
            for (char byte : bytes) {
                *p++ = kHex[static_cast<std::uint8_t>(byte) >> 4];
                *p++ = kHex[byte & 0xF];
            }
        } else {
            p = text.room(kGlyphRoom);
            std::uint8_t code = g.ansiCode;
            if (symbol) {
                code = static_cast<std::uint8_t>(g.unicode & 0xFF);
                g.unicode = code;
            }
            // The code is the key of a single-byte font: its /Widths are by code.
            font.recordUse(g, code);
            if (code == '(' || code == ')' || code == '\\') *p++ = '\\';
            *p++ = static_cast<char>(code);
        }
        if (i + 1 < count) {
            const double next = meter.along(entries[i + 1]);
            acc += meter.gap(g, here, next);
            here = next;
            if (std::fabs(acc) > 1) {
                *p++ = close;
                p += writeRealText(p, -acc, 1);
                *p++ = open;
                acc = 0;
            }
        }
        text.wroteUpTo(p);
    }
    text.put(close);
    text.put("] TJ\r\nET\r\n");
    out.write(text.text());
}

std::uint32_t lookUpTable(const std::uint8_t* file, std::size_t size, std::int32_t faceIndex, std::uint32_t tag,
                          std::uint32_t* length) {
    if (!file) return 0;
    const auto at = sfnt::findTable(sfnt::Bytes(file, size), faceIndex, tag);
    if (!at) return 0;
    if (length) *length = at->length;
    return at->offset;
}

}  // namespace korvi
