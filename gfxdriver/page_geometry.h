// Page geometry of the driver's device: the sheet, the margin, the resolution
// and the conversion of device units to the points the engine takes. Every
// drawing entry converts its coordinates with this one piece of code.
#pragma once

#include "platform/wintypes.h"

namespace velmocommon {
struct DriverDevmode;
}

namespace korvipdf {

// The plain numbers of a device mode that decide the geometry.
struct PaperRequest {
    DWORD fields = 0;  // dmFields
    int orientation = 0;
    int paperSize = 0;
    int paperLength = 0;  // tenths of a millimetre
    int paperWidth = 0;
    int printQuality = 0;  // dots per inch
    int scale = 0;         // percent
    int pageMargin = 0;    // tenths of a millimetre, used for user-defined sizes
};

struct PageGeometry {
    int width = 0;   // W: the sheet, tenths of a millimetre, orientation applied
    int height = 0;  // H
    int margin = 0;  // M: the unprintable border on every side
    int resolution = 0;  // R: dots per inch
    int scale = 0;       // percent

    // The printable area in device dots; negative when the margins exceed the sheet.
    LONG printableWidthDots() const;
    LONG printableHeightDots() const;
    // A distance on the sheet (tenths of a millimetre) in device dots.
    LONG dots(int tenthsOfMillimetre) const;

    // A device coordinate as points from the sheet's top-left corner.
    double toPoints(double deviceUnits) const;
    // A device length as points.
    double lengthToPoints(double deviceUnits) const;
    // The sheet in points, as the page is begun.
    double widthPoints() const;
    double heightPoints() const;
};

// 1/254: tenths of a millimetre to inches.
constexpr double kInchPerTenthMillimetre = 0.003937007874015748;
// 72/254: tenths of a millimetre to points.
constexpr double kPointsPerTenthMillimetre = 0.28346456692913385;
// Margin of every standard paper size, tenths of a millimetre.
constexpr int kStandardMargin = 63;

// Inline: every point of every path and every glyph comes through these.
inline double PageGeometry::toPoints(double deviceUnits) const {
    return (deviceUnits / resolution + margin * kInchPerTenthMillimetre) * 72.0;
}

inline double PageGeometry::lengthToPoints(double deviceUnits) const { return deviceUnits / resolution * 72.0; }

PageGeometry pageGeometry(const PaperRequest& request);
// The request carried by a device's record.
PaperRequest paperRequestOf(const velmocommon::DriverDevmode& devmode);
// True for the paper ids that stand for a user-defined size.
bool isUserDefinedPaper(int paperSize);

}  // namespace korvipdf
