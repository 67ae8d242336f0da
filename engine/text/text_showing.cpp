#include "engine/text/text_showing.h"

#include "engine/document/document.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/text/pdf_font.h"
#include "engine/text/sfnt.h"
#include "platform/codepage.h"

#include <cmath>
#include <memory>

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

void appendNumbers(std::string& text, std::initializer_list<double> values, const char* op) {
    bool first = true;
    for (double v : values) {
        if (!first) text += ' ';
        text += formatReal(v, 5);
        first = false;
    }
    text += op;
}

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
    // The gap after glyph `a` when `b` follows, in thousandths of an em.
    double gap(const GlyphPlacement& a, const GlyphPlacement& b) const {
        if (k_ == 0 || sx_ == 0) return 0;
        double g = (u_ * b.x - v_ * b.y) / k_ - (u_ * a.x - v_ * a.y) / k_ - sx_ * a.advance * 0.001;
        if (vertical_) g = -g;
        return g / sx_ * 1000;
    }

private:
    double sx_, sy_, u_ = 0, v_ = 0, k_ = 0;
    bool vertical_;
};

}  // namespace

void writeTextRun(OutputStream& out, PdfFont& font, const TextTransform& t, GlyphPlacement* entries,
                  std::size_t count, const RunStyle& style) {
    if (count == 0) return;
    // The object is gathered here and written at once: runs are many and short.
    std::string text;
    text.reserve(count * 5 + 160);
    text += "BT\r\n/TT" + std::to_string(font.index()) + " 1 Tf\r\n";
    appendNumbers(text, {t.m0, -t.m1, -t.m2, t.m3, t.dx + entries[0].x, t.dy + entries[0].y}, " cm\r\n");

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
    appendNumbers(text, {a, b, c, d, e, f}, " Tm\r\n");

    if (style.outline) {
        text += "1 Tr\r\n1 J 1 j 0.02 w 10 M []0 d\r\n";
    } else if (style.simulatedBold) {
        text += "2 Tr\r\n0 J 0 j " + formatReal(0.02, 5) + " w 1 M []0 d\r\n";
    }

    const GapMeter meter(t, vertical);
    const bool twoByte = font.twoByte();
    const bool byUnicode = font.charSet() != 0 || font.request().needsUnicode != 0;
    const char open = twoByte ? '<' : '(';
    const char close = twoByte ? '>' : ')';
    text += '[';
    text += open;
    static constexpr char kHex[] = "0123456789abcdef";
    const auto hex = [&](unsigned value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
    };
    double acc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        GlyphPlacement& g = entries[i];
        if (twoByte) {
            font.recordUse(g, byUnicode ? g.unicode : g.ansiCode);
            if (font.embedded()) {
                hex(g.glyph, 4);
            } else {
                const std::string bytes = platform::toCodePage(font.codePage(), g.unicode, ' ');
                for (char b : bytes) hex(static_cast<std::uint8_t>(b), 2);
            }
        } else {
            std::uint8_t code = g.ansiCode;
            if (font.charSet() == 2) {
                code = static_cast<std::uint8_t>(g.unicode & 0xFF);
                g.unicode = code;
            }
            // The code is the key of a single-byte font: its /Widths are by code.
            font.recordUse(g, code);
            if (code == '(' || code == ')' || code == '\\') text += '\\';
            text += static_cast<char>(code);
        }
        if (i + 1 < count) {
            acc += meter.gap(g, entries[i + 1]);
            if (std::fabs(acc) > 1) {
                text += close;
                text += formatReal(-acc, 1);
                text += open;
                acc = 0;
            }
        }
    }
    text += close;
    text += "] TJ\r\nET\r\n";
    out.write(text);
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
