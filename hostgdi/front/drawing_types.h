// The values an application hands to a device context: GDI's constants,
// logical points, transforms, pens, brushes, gradient vertices and blend
// functions. Plain values with no tie to a device, so that what turns them
// into the driver's objects needs nothing of the context.
#pragma once

#include "platform/ddi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hostgdi {

// std::lround for the per-point and per-glyph paths, without its library
// call: the same result for every value within +-2^31, which the callers
// clamp to.
inline LONG roundToLong(double v) {
    LONG t = static_cast<LONG>(v);                  // toward zero
    const double rest = v - static_cast<double>(t);  // exact in this range
    if (rest >= 0.5) ++t;
    else if (rest <= -0.5) --t;
    return t;
}

// GDI's constants, with their Windows names and values.
enum : UINT {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF,
    PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000,
};
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };
// The hatch styles past the six patterns (HS_DDI_MAX on): no pattern but a
// solid colour, the brush's, the text's or the background's, plain or
// dithered (a device of 24 bits shows both the same).
enum : UINT {
    HS_SOLIDCLR = 6,
    HS_DITHEREDCLR = 7,
    HS_SOLIDTEXTCLR = 8,
    HS_DITHEREDTEXTCLR = 9,
    HS_SOLIDBKCLR = 10,
    HS_DITHEREDBKCLR = 11,
};
enum : int {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum : UINT {
    TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_HORIZONTAL_MASK = 6,
    TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24, TA_VERTICAL_MASK = 24,
};
enum : UINT { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000 };
enum : int { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
enum : BYTE { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
enum : DWORD { LAYOUT_RTL = 1, LAYOUT_BITMAPORIENTATIONPRESERVED = 8 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { R2_BLACK = 1, R2_NOTCOPYPEN = 4, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16 };

struct PointD {
    double x = 0;
    double y = 0;
};

// GDI's XFORM: x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
struct Matrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    PointD apply(PointD p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // This transform, then `next`.
    Matrix then(const Matrix& next) const;
    bool invertible() const;
};

struct Pen {
    UINT style = PS_SOLID;  // style, end cap, join and type bits
    double width = 0;       // logical units; 0 is one device pixel
    COLORREF color = 0;
    bool extended = false;  // made by ExtCreatePen (styles kept on wide pens)
    std::vector<double> userStyle;
};

class Dib;

struct Brush {
    UINT style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    UINT hatch = 0;
    // BS_PATTERN and BS_DIBPATTERNPT: the tile. A monochrome one (BS_PATTERN
    // of 1 bit) takes the text colour for its 0 bits and the background
    // colour for its 1 bits when it is drawn.
    std::shared_ptr<const Dib> pattern;
    bool monochrome = false;
};

// GradientFill's TRIVERTEX: a logical point and its colour, 16 bits a channel.
struct GradientVertex {
    PointD at;
    std::uint16_t red = 0, green = 0, blue = 0;
};
enum : UINT { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };

// AlphaBlend's BLENDFUNCTION: the constant alpha, and whether the source
// carries premultiplied alpha in its pixels.
struct Blend {
    BYTE constantAlpha = 255;
    bool sourceAlpha = false;
};

}  // namespace hostgdi
