// The pen and brushes of the drawing front as the driver receives them. A
// pen becomes a solid brush and line attributes: cosmetic (one device pixel,
// the fixed styles in style steps) or geometric (its width and dash lengths
// in world units, which the driver scales by the transform it is handed). A
// brush goes by its colour when solid; hatched and pattern brushes are
// realized through the driver's DrvRealizeBrush the first time the driver
// asks, from the pattern surface and colour translation GDI would hand it.
#pragma once

#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/drawing_types.h"
#include "hostgdi/front/driver_library.h"

#include <vector>

namespace hostgdi {

class DriverPen {
public:
    DriverPen(const Pen& pen, double miterLimit);
    DriverPen(const DriverPen&) = delete;
    DriverPen& operator=(const DriverPen&) = delete;

    BRUSHOBJ* brush() { return &brush_.bo; }
    LINEATTRS* attributes() { return &attributes_; }

private:
    HostBrush brush_;
    LINEATTRS attributes_{};
    std::vector<FLOAT_LONG> styles_;
};

class DriverBrush {
public:
    // `textColour` and the background colour and mode colour hatches and
    // monochrome patterns as GDI does. The driver and target must outlive it.
    DriverBrush(const Brush& brush, COLORREF textColour, int bkMode, COLORREF bkColor, const DriverLibrary& driver,
                SURFOBJ* target);
    DriverBrush(const DriverBrush&) = delete;
    DriverBrush& operator=(const DriverBrush&) = delete;

    BRUSHOBJ* object() { return &brush_.bo; }

private:
    HostBrush brush_;
    unsigned char hatchBits_[32] = {};
    SURFOBJ hatch_{};
    std::unique_ptr<HostXlate> xlate_;
    std::unique_ptr<DibSurface> pattern_;
};

}  // namespace hostgdi
