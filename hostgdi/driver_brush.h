// A brush of the drawing front as the driver receives it: solid brushes by
// their colour; hatched and pattern brushes realized through the driver's
// DrvRealizeBrush the first time the driver asks, from the pattern surface
// and colour translation GDI would hand it.
#pragma once

#include "hostgdi/bitmap.h"
#include "hostgdi/drawing_context.h"

namespace hostgdi {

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
