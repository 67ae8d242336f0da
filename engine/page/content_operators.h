// The path, painting, clipping and graphics-state operators of a page's
// content stream. Positions are points from the top-left corner with y
// downward; each function flips y against the page height and writes one
// operator line. Saving and restoring the graphics state is the page's own
// business (PageContent::save, restore).
#pragma once

#include <cstdint>

struct LineStyle;
struct PdfMatrix;

namespace korvi {

class ColorManager;
class PageContent;

namespace ops {

void moveTo(PageContent& page, double x, double y);                                          // m
void lineTo(PageContent& page, double x, double y);                                          // l
void curveTo(PageContent& page, double x1, double y1, double x2, double y2, double x3, double y3);  // c
void rectangle(PageContent& page, double x, double y, double width, double height);         // re
void closePath(PageContent& page);                                                           // h

// fillMode 2 is the nonzero winding rule; anything else even-odd.
void fill(PageContent& page, std::int32_t fillMode);            // f / f*
void fillAndStroke(PageContent& page, std::int32_t fillMode);   // B / B*
void stroke(PageContent& page);                                 // S
void endPath(PageContent& page);                                // n
void clip(PageContent& page, std::int32_t winding);             // W n / W* n

void setLineStyle(PageContent& page, const LineStyle& style);  // j J [M] w [d]
void concatMatrix(PageContent& page, const PdfMatrix& m);      // cm, unflipped

// A COLORREF (red in the low byte) in the document's colour mode.
void setFillColour(PageContent& page, const ColorManager& colours, std::uint32_t colour);    // rg
void setStrokeColour(PageContent& page, const ColorManager& colours, std::uint32_t colour);  // RG

}  // namespace ops
}  // namespace korvi
