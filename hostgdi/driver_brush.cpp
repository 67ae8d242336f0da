/*
 * The constructor turns a drawing brush into what a driver expects of a BRUSHOBJ. A hatch becomes
 * an 8 by 8 one-bit surface with a colour table of its own, a pattern becomes a DibSurface, and
 * everything else is a plain colour. The first two leave a callback that passes the surface,
 * translation and hatch number to the driver's DrvRealizeBrush.
 */
#include "hostgdi/driver_brush.h"

#include "hostgdi/driver_library.h"

namespace hostgdi {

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
        // Eight one-bit pixels padded to 32 bits make 4 bytes a row, so 8 rows fill the 32 bytes
        // of hatchBits_.
        hatch_.lDelta = 4;
        hatch_.fjBitmap = BMF_TOPDOWN;
        pattern = &hatch_;
        hatch = brush.hatch;
    } else if ((brush.style == BS_PATTERN || brush.style == BS_DIBPATTERNPT) && brush.pattern) {
        pattern_ = std::make_unique<DibSurface>(*brush.pattern);
        pattern = pattern_->surface();
        if (brush.monochrome)
            xlate_ = std::make_unique<HostXlate>(std::vector<ULONG>{textColour & 0xFFFFFF, bkColor & 0xFFFFFF});
        hatch = HS_DDI_MAX + 1;
    } else {
        // A hatch number out of range or a pattern brush without a bitmap also ends here, with no
        // callback set.
        brush_.bo.iSolidColor = brush.color & 0xFFFFFF;
        return;
    }
    brush_.bo.iSolidColor = 0xFFFFFFFF;
    // The two-colour table of a monochrome pattern takes precedence over the bitmap's own colours.
    XLATEOBJ* xlate = xlate_ ? &xlate_->xo : pattern_ ? pattern_->translation() : nullptr;
    brush_.realize = [realize, target, pattern, xlate, hatch](BRUSHOBJ* bo) {
        return realize && pattern && realize(bo, target, pattern, nullptr, xlate, hatch);
    };
}

}  // namespace hostgdi
