/*
 * Turns a pen or a brush into the structures the driver reads. A pen is finished in its
 * constructor: a solid colour, plus line attributes that point into the object's own list of
 * styles. A brush either settles on one colour or stores a callback that runs the driver's
 * realization later, over surfaces and colours the object keeps. Both must therefore stay alive
 * and in place while the driver holds their pointers.
 */
#include "hostgdi/front/pen_and_brush.h"

namespace hostgdi {
namespace {

// Style elements of the cosmetic pen styles, in style steps.
std::vector<LONG> cosmeticStyle(UINT style) {
    // Lengths alternate between dash and gap, dash first. Styles not listed give an empty list,
    // which the pen takes as an unbroken line.
    switch (style) {
        case PS_DASH: return {3, 1};
        case PS_DOT: return {1, 1};
        case PS_DASHDOT: return {3, 1, 1, 1};
        case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
        default: return {};
    }
}

// The colour of a brush that has one: its own, or for the solid hatch
// styles the text's or the background's as they are when it is drawn.
COLORREF solidColour(const Brush& brush, COLORREF textColour, COLORREF bkColor) {
    if (brush.style != BS_HATCHED) return brush.color;
    switch (brush.hatch) {
        case HS_SOLIDTEXTCLR: case HS_DITHEREDTEXTCLR: return textColour;
        case HS_SOLIDBKCLR: case HS_DITHEREDBKCLR: return bkColor;
        default: return brush.color;
    }
}

}  // namespace

DriverPen::DriverPen(const Pen& pen, double miterLimit) {
    brush_.bo.iSolidColor = pen.color & 0xFFFFFF;
    LINEATTRS& la = attributes_;
    const UINT style = pen.style & PS_STYLE_MASK;
    // Width decides first, then type bits for extended pens and style for the others. A plain
    // PS_DASH pen of width 1 is cosmetic, while PS_SOLID of width 1 is geometric. A plain PS_DASH
    // of width 5 is geometric too and gets no dashes below.
    const bool cosmetic = pen.width <= 0 || (pen.extended && (pen.style & PS_TYPE_MASK) == PS_COSMETIC) ||
                          (!pen.extended && style != PS_SOLID && style != PS_INSIDEFRAME && pen.width <= 1);
    const UINT join = pen.extended ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
    const UINT cap = pen.extended ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.eMiterLimit = static_cast<FLOATL>(miterLimit);
    if (cosmetic) {
        la.elWidth.l = 1;
        if (style == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
        for (LONG v : cosmeticStyle(style)) styles_.push_back(FLOAT_LONG{.l = v});
    } else {
        la.fl = LA_GEOMETRIC;
        // The fixed styles scale with the width: PS_DASH at width 2.5 gives 7.5 and 2.5.
        la.elWidth.e = static_cast<FLOATL>(pen.width);
        // Styles of wide pens only when made by ExtCreatePen, as GDI draws
        // them; like the width, in world units.
        if (pen.extended && style == PS_USERSTYLE)
            for (double v : pen.userStyle) styles_.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v)});
        else if (pen.extended)
            for (LONG v : cosmeticStyle(style)) styles_.push_back(FLOAT_LONG{.e = static_cast<FLOATL>(v * pen.width)});
    }
    if (!styles_.empty()) la.fl |= LA_STYLED;
    la.cstyle = static_cast<ULONG>(styles_.size());
    // Taken after the last push_back, since a growing vector would move its elements.
    la.pstyle = styles_.empty() ? nullptr : styles_.data();
}

DriverBrush::DriverBrush(const Brush& brush, COLORREF textColour, int bkMode, COLORREF bkColor,
                         const DriverLibrary& driver, SURFOBJ* target) {
    auto* realize = driver.entry<decltype(DrvRealizeBrush)>(INDEX_DrvRealizeBrush);
    SURFOBJ* pattern = nullptr;
    ULONG hatch = 0;
    if (brush.style == BS_HATCHED && brush.hatch < HS_DDI_MAX) {
        // The hatch's colour, and the background's when it is opaque.
        std::vector<ULONG> colours{brush.color & 0xFFFFFF};
        if (bkMode == OPAQUE) colours.push_back(bkColor & 0xFFFFFF);
        xlate_ = std::make_unique<HostXlate>(std::move(colours));
        hatch_.sizlBitmap = SIZEL{8, 8};
        hatch_.iBitmapFormat = BMF_1BPP;
        hatch_.cjBits = sizeof hatchBits_;
        hatch_.pvBits = hatch_.pvScan0 = hatchBits_;
        // Eight one-bit pixels padded to four bytes a row, so eight rows fill the 32 bytes of
        // hatchBits_.
        hatch_.lDelta = 4;
        hatch_.fjBitmap = BMF_TOPDOWN;
        pattern = &hatch_;
        hatch = brush.hatch;
    } else if ((brush.style == BS_PATTERN || brush.style == BS_DIBPATTERNPT) && brush.pattern) {
        pattern_ = std::make_unique<DibSurface>(*brush.pattern);
        pattern = pattern_->surface();
        if (brush.monochrome)
            xlate_ = std::make_unique<HostXlate>(std::vector<ULONG>{textColour & 0xFFFFFF, bkColor & 0xFFFFFF});
        // Past the range of hatch numbers, since 0 would name a real hatch.
        hatch = HS_DDI_MAX + 1;
    } else {
        brush_.bo.iSolidColor = solidColour(brush, textColour, bkColor) & 0xFFFFFF;
        return;
    }
    // GDI's mark for a brush that is not solid; solid colours are masked to 24 bits and cannot
    // equal it.
    brush_.bo.iSolidColor = 0xFFFFFFFF;
    // Colours set here win over the tile's own translation.
    XLATEOBJ* xlate = xlate_ ? &xlate_->xo : pattern_ ? pattern_->translation() : nullptr;
    brush_.realize = [realize, target, pattern, xlate, hatch](BRUSHOBJ* bo) {
        return realize && pattern && realize(bo, target, pattern, nullptr, xlate, hatch);
    };
}

}  // namespace hostgdi
