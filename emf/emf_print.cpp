#include "emf/emf_print.h"

#include "emf/picture_file.h"
#include "hostgdi/printer_dc.h"

#include <algorithm>
#include <cmath>

namespace emf {
namespace {

// The largest paper a device mode can hold, in tenths of a millimetre.
constexpr double kLargestPaper = 32767;

Destination wholeSheet(const hostgdi::PrinterDC& dc) {
    const GDIINFO& caps = dc.caps();
    return Destination{-double(caps.ptlPhysOffset.x), -double(caps.ptlPhysOffset.y),
                       double(caps.szlPhysSize.cx) - caps.ptlPhysOffset.x,
                       double(caps.szlPhysSize.cy) - caps.ptlPhysOffset.y};
}

// The picture scaled to fit the printable area, centred, its proportions kept.
Destination fitted(const hostgdi::PrinterDC& dc, const Picture& picture) {
    const SIZEL area = dc.surface()->sizlBitmap;
    const double w = picture.frameWidthTenthsMm(), h = picture.frameHeightTenthsMm();
    const double scale = std::min(area.cx / w, area.cy / h);
    const double left = (area.cx - w * scale) / 2, top = (area.cy - h * scale) / 2;
    return Destination{left, top, left + w * scale, top + h * scale};
}

}  // namespace

hostgdi::PageSetup framePaper(const Picture& picture) {
    double w = std::max(1, picture.frameWidthTenthsMm()), h = std::max(1, picture.frameHeightTenthsMm());
    // A frame beyond the largest paper prints on the largest of its proportions.
    const double shrink = std::min(1.0, kLargestPaper / std::max(w, h));
    hostgdi::PageSetup page;
    page.paperSize = DMPAPER_USER;
    page.paperWidth = static_cast<SHORT>(std::max(1.0, std::floor(w * shrink)));
    page.paperLength = static_cast<SHORT>(std::max(1.0, std::floor(h * shrink)));
    return page;
}

PageSource pictureSource(const Picture& picture) {
    return PageSource{framePaper(picture), [&picture](std::string&) { return std::optional<Picture>(picture); }, {}};
}

bool printPictures(const hostgdi::DriverLibrary& driver, PrintRequest request, std::vector<PlayReport>& reports,
                   std::string& error) {
    hostgdi::PrintJob& job = request.job;
    job.pages.clear();
    for (const PageSource& page : request.pages) {
        job.pages.push_back(request.paper ? *request.paper : page.framePaper);
        job.pageNames.push_back(page.name);
    }
    reports.clear();
    const bool onPaper = request.paper.has_value();
    job.drawPage = [&](hostgdi::PrinterDC& dc, std::size_t index, std::string& why) {
        std::optional<Picture> picture = request.pages[index].load(why);
        if (!picture) return false;
        hostgdi::DrawingContext context(dc);
        const ReleaseWhilePlaying release(*picture);
        reports.push_back(play(*picture, context, onPaper ? fitted(dc, *picture) : wholeSheet(dc)));
        return true;
    };
    return hostgdi::runPrintJob(driver, job, error);
}

}  // namespace emf
