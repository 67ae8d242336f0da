/*
 * Turns drawing calls into operator lines on the page's content stream. Nothing is held back
 * between calls, so the lines stand in call order: path construction has to come before the
 * painting or clipping call that uses the path up. Operand lists go through emit, while fixed text
 * and the dash array go straight to the stream.
 */
#include "engine/page/content_operators.h"

#include "engine/page/page_records.h"
#include "engine/color/color_manager.h"
#include "engine/page/page_content.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string>

namespace korvi::ops {

namespace {

constexpr int kDecimals = 5;

// Operands separated by one blank, then the operator and the line end.
void emit(PageContent& page, std::initializer_list<double> operands, const char* op) {
    page.stream().writeOperator(operands, op);
}

}  // namespace

void moveTo(PageContent& page, double x, double y) { emit(page, {x, page.height() - y}, "m"); }

void lineTo(PageContent& page, double x, double y) { emit(page, {x, page.height() - y}, "l"); }

// The curve starts at the current point; the first two pairs are its control points and the third
// its end.
void curveTo(PageContent& page, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double h = page.height();
    emit(page, {x1, h - y1, x2, h - y2, x3, h - y3}, "c");
}

// y is the top edge, so the height is negated to reach downward: on a page 800 high, y 100 and
// height 50 give 700 and -50, which covers 650 to 700.
void rectangle(PageContent& page, double x, double y, double width, double height) {
    emit(page, {x, page.height() - y, width, -height}, "re");
}

void closePath(PageContent& page) { page.stream().write("h\r\n"); }

void fill(PageContent& page, std::int32_t fillMode) { page.stream().write(fillMode == 2 ? "f\r\n" : "f*\r\n"); }

void fillAndStroke(PageContent& page, std::int32_t fillMode) {
    page.stream().write(fillMode == 2 ? "B\r\n" : "B*\r\n");
}

void stroke(PageContent& page) { page.stream().write("S\r\n"); }

void endPath(PageContent& page) { page.stream().write("n\r\n"); }

// W only marks the path as the clip; the n after it ends the path unpainted and makes the clip
// take effect. The flag differs from fillMode: 1 selects nonzero here but even-odd in fill.
void clip(PageContent& page, std::int32_t winding) { page.stream().write(winding != 0 ? "W n\r\n" : "W* n\r\n"); }

void setLineStyle(PageContent& page, const LineStyle& style) {
    OutputStream& out = page.stream();
    // "%d j %d J", built on the stack: every stroke writes it.
    char joinCap[40];
    // A 32-bit integer needs at most 11 characters, so the text takes no more than 11 + 3 + 11 + 4
    // = 29 of the 40 and to_chars cannot run out of room.
    char* p = std::to_chars(joinCap, joinCap + 11, style.join).ptr;
    p = std::copy_n(" j ", 3, p);
    p = std::to_chars(p, p + 11, style.cap).ptr;
    p = std::copy_n(" J\r\n", 4, p);
    // No terminating null is written, so the length is passed.
    out.write(joinCap, static_cast<std::size_t>(p - joinCap));
    if (style.join == 0) emit(page, {style.miterLimit}, "M");
    emit(page, {style.width}, "w");
    if (style.dashCount > 0 && style.dashes) {
        std::string line = "[ ";
        // The dash text does not pass through emit, so its numbers are clamped here before they
        // are formatted.
        const auto held = [](double v) { return std::clamp(v, -OutputStream::kMaxOperand, OutputStream::kMaxOperand); };
        for (std::int32_t k = 0; k < style.dashCount; ++k) line += formatReal(held(style.dashes[k]), kDecimals) + " ";
        line += "] " + formatReal(held(style.dashPhase), kDecimals) + " d\r\n";
        out.write(line);
    }
}

void concatMatrix(PageContent& page, const PdfMatrix& m) { emit(page, {m.a, m.b, m.c, m.d, m.e, m.f}, "cm"); }

void setFillColour(PageContent& page, const ColorManager& colours, std::uint32_t colour) {
    colours.writeFill(page.stream(), colour);
}

void setStrokeColour(PageContent& page, const ColorManager& colours, std::uint32_t colour) {
    colours.writeStroke(page.stream(), colour);
}

}  // namespace korvi::ops
