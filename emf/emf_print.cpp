#include "emf/emf_print.h"

#include "emf/picture_file.h"
#include "hostgdi/front/printer_dc.h"

#include <algorithm>
#include <cmath>

namespace emf {
namespace {

// The largest paper a device mode can hold, in tenths of a millimetre.
constexpr double kLargestPaper = 32767;
// The smallest paper with a dot at every resolution the settings offer (150
// dots per inch and up), in tenths of a millimetre.
constexpr double kSmallestPaper = 2;

// The frame's exact size in tenths of a millimetre.
double frameWidth(const Picture& p) { return (double(p.header().frame.right) - p.header().frame.left) / 10; }
double frameHeight(const Picture& p) { return (double(p.header().frame.bottom) - p.header().frame.top) / 10; }

// The picture on its frame's paper: the whole sheet, or the picture's own
// size at the top left of a sheet larger than its frame.
Destination onFrame(const hostgdi::PrinterDC& dc, const Picture& picture) {
    const GDIINFO& caps = dc.caps();
    const double left = -double(caps.ptlPhysOffset.x), top = -double(caps.ptlPhysOffset.y);
    const double w = frameWidth(picture), h = frameHeight(picture);
    const double fx = w < kSmallestPaper ? w / kSmallestPaper : 1, fy = h < kSmallestPaper ? h / kSmallestPaper : 1;
    return Destination{left, top, left + caps.szlPhysSize.cx * fx, top + caps.szlPhysSize.cy * fy};
}

// The picture scaled to fit the printable area, centred, its proportions kept.
Destination fitted(const hostgdi::PrinterDC& dc, const Picture& picture) {
    const SIZEL area = dc.surface()->sizlBitmap;
    const double w = frameWidth(picture), h = frameHeight(picture);
    const double scale = std::min(area.cx / w, area.cy / h);
    const double left = (area.cx - w * scale) / 2, top = (area.cy - h * scale) / 2;
    return Destination{left, top, left + w * scale, top + h * scale};
}

}  // namespace

hostgdi::PageSetup framePaper(const Picture& picture) {
    const double w = std::round(frameWidth(picture)), h = std::round(frameHeight(picture));
    // A frame beyond the largest paper prints on the largest of its proportions.
    const double shrink = std::min(1.0, kLargestPaper / std::max(w, h));
    hostgdi::PageSetup page;
    page.paperSize = DMPAPER_USER;
    page.paperWidth = static_cast<SHORT>(std::max(kSmallestPaper, std::floor(w * shrink)));
    page.paperLength = static_cast<SHORT>(std::max(kSmallestPaper, std::floor(h * shrink)));
    // The picture holds its own margins: the whole sheet is printable.
    page.margin = 0;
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
        reports.push_back(play(*picture, context, onPaper ? fitted(dc, *picture) : onFrame(dc, *picture)));
        return true;
    };
    return hostgdi::runPrintJob(driver, job, error);
}

}  // namespace emf
