/*
 * Resolves a paper request into a page's size, margin, resolution and scale, and converts the size
 * to dots and points. paperRequestOf copies the request out of the DEVMODE, pageGeometry settles
 * it, and the PageGeometry methods convert when asked.
 */
#include "gfxdriver/page_geometry.h"

#include "common/driver_devmode.h"
#include "common/paper_table.h"

#include <utility>

using velmocommon::DriverDevmode;
using velmocommon::PaperSize;
using velmocommon::findPaperById;

namespace korvipdf {

namespace {

// The built-in defaults stand in for values no geometry can be made with
// (a zero resolution or scale would divide by zero).
constexpr int kDefaultResolution = 600;
constexpr int kDefaultScale = 100;

LONG truncated(double v) { return static_cast<LONG>(v); }

}  // namespace

bool isUserDefinedPaper(int paperSize) { return paperSize == 0 || paperSize == DMPAPER_USER; }

// The order matters: an explicit width or length overrides the named paper, and the landscape swap
// comes last so that it turns the final size. An unknown paper id leaves the size PageGeometry
// starts with.
PageGeometry pageGeometry(const PaperRequest& r) {
    PageGeometry g;
    if (r.fields & DM_PAPERSIZE) {
        if (const PaperSize* paper = findPaperById(r.paperSize)) {
            g.width = paper->width;
            g.height = paper->length;
        }
    }
    if (r.fields & DM_PAPERWIDTH) g.width = r.paperWidth;
    if (r.fields & DM_PAPERLENGTH) g.height = r.paperLength;
    if ((r.fields & DM_ORIENTATION) && r.orientation == DMORIENT_LANDSCAPE) std::swap(g.width, g.height);
    g.margin = isUserDefinedPaper(r.paperSize) ? r.pageMargin : kStandardMargin;
    // The print quality may also be a negative DMRES constant, which is no dot count and so takes
    // the default.
    g.resolution = r.printQuality > 0 ? r.printQuality : kDefaultResolution;
    g.scale = r.scale > 0 ? r.scale : kDefaultScale;
    return g;
}

PaperRequest paperRequestOf(const DriverDevmode& devmode) {
    const DEVMODEW& dm = devmode.dm;
    PaperRequest r;
    r.fields = dm.dmFields;
    r.orientation = dm.dmOrientation;
    r.paperSize = dm.dmPaperSize;
    r.paperLength = dm.dmPaperLength;
    r.paperWidth = dm.dmPaperWidth;
    r.printQuality = dm.dmPrintQuality;
    r.scale = dm.dmScale;
    r.pageMargin = devmode.settings.pageMargin;
    return r;
}

// The fraction is cut, not rounded: 2100 tenths at 600 dpi are 4960.6 dots, so 4960.
LONG PageGeometry::dots(int tenthsOfMillimetre) const {
    return truncated(static_cast<double>(resolution) * tenthsOfMillimetre * kInchPerTenthMillimetre);
}

// The margin comes off both sides.
LONG PageGeometry::printableWidthDots() const { return dots(width - 2 * margin); }

LONG PageGeometry::printableHeightDots() const { return dots(height - 2 * margin); }

// The whole page, margins included, unlike the printable sizes above.
double PageGeometry::widthPoints() const { return width * kPointsPerTenthMillimetre; }

double PageGeometry::heightPoints() const { return height * kPointsPerTenthMillimetre; }

}  // namespace korvipdf
