/*
 * Carries a print job through a printer context: opens it with the first page's paper, starts the
 * document, then begins, draws and ends each page in turn. One working copy of the job's settings
 * is updated whenever the paper changes, and the context is reset with it between pages. Failures
 * from starting the document to finishing the last page abort it, and the caller gets false with a
 * message in `error`.
 */
#include "hostgdi/front/print_job.h"

#include "common/driver_escapes.h"
#include "hostgdi/front/printer_dc.h"

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::ESC_GET_FAILURE_REASON;

namespace hostgdi {
namespace {

// The margin counts as well, because it travels in the same settings and a change needs a reset
// too.
bool samePaper(const PageSetup& a, const PageSetup& b) {
    return a.paperSize == b.paperSize && a.paperWidth == b.paperWidth && a.paperLength == b.paperLength &&
           a.orientation == b.orientation && a.margin == b.margin;
}

// Why the driver's last job failed, as the driver keeps it ("" when it does
// not say).
std::string driverReason(PrinterDC& dc) {
    char reason[256] = {};
    if (dc.extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, sizeof reason, reason) <= 0) return {};
    return reason;
}

// "page N", with what it shows when the job says.
std::string pageLabel(const PrintJob& job, std::size_t index) {
    std::string label = "page " + std::to_string(index + 1);
    if (index < job.pageNames.size() && !job.pageNames[index].empty()) label += " (" + job.pageNames[index] + ")";
    return label;
}

// Why a page's paper could not be set up, with the paper named.
std::string paperProblem(const PrintJob& job, std::size_t index, const std::string& why) {
    const PageSetup& page = job.pages[index];
    // Tenths of a millimetre: 2159 becomes "215.9". Called only for sizes above zero.
    const auto mm = [](SHORT tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); };
    std::string paper = "its paper";
    if (page.paperWidth > 0 && page.paperLength > 0)
        paper += " of " + mm(page.paperWidth) + " by " + mm(page.paperLength) + " mm";
    return pageLabel(job, index) + ": " + paper + " cannot be printed on (" + why + ")";
}

// What failed, with the driver's reason when it kept one (the engine's, for a
// file that could not be written).
std::string withDriverReason(PrinterDC& dc, const std::string& what) {
    const std::string reason = driverReason(dc);
    return reason.empty() ? what : what + ": " + reason;
}

// Callers build `why` from the driver's reason before this runs, so the driver is asked before the
// abort. `why` may be `error` itself.
bool fail(PrinterDC& dc, const std::string& why, std::string& error) {
    dc.abortDoc();
    error = why;
    return false;
}

}  // namespace

void applyPageSetup(const PageSetup& page, DEVMODEW& dm) {
    dm.dmPaperSize = page.paperSize;
    dm.dmOrientation = page.orientation;
    dm.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    // The same structure serves page after page, so a custom size left by an earlier page has to
    // be cleared before this page's is set.
    dm.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    dm.dmPaperWidth = dm.dmPaperLength = 0;
    if (page.paperWidth > 0) {
        dm.dmPaperWidth = page.paperWidth;
        dm.dmFields |= DM_PAPERWIDTH;
    }
    if (page.paperLength > 0) {
        dm.dmPaperLength = page.paperLength;
        dm.dmFields |= DM_PAPERLENGTH;
    }
}

void applyPageSetup(const PageSetup& page, int storedMargin, DriverDevmode& devmode) {
    applyPageSetup(page, devmode.dm);
    // Zero is a real margin; only a negative one falls back. With 50 stored, pages asking for 0
    // and then -1 get 0 and 50.
    devmode.settings.pageMargin = page.margin >= 0 ? page.margin : storedMargin;
}

PrintJob defaultPrintJob() {
    PrintJob job;
    BuildDefaultDevmode(job.devmode);
    return job;
}

bool runPrintJob(const DriverLibrary& driver, const PrintJob& job, std::string& error) {
    DriverDevmode devmode = job.devmode;
    // Read before the first page's setup overwrites it, so later pages fall back to the job's
    // margin and not to their predecessor's.
    const int storedMargin = devmode.settings.pageMargin;
    if (!job.pages.empty()) applyPageSetup(job.pages.front(), storedMargin, devmode);
    std::unique_ptr<PrinterDC> dc = PrinterDC::create(driver, kPrinterName, &devmode.dm, error);
    if (!dc) {
        if (!job.pages.empty()) error = paperProblem(job, 0, error);
        return false;
    }
    const int jobId = dc->startDoc(job.documentName);
    if (jobId <= 0) return fail(*dc, "the printer driver could not start the document", error);
    if (job.startDocument && !job.startDocument(*dc, static_cast<DWORD>(jobId), error)) return fail(*dc, error, error);
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // Page 0's paper went in when the context was created. Comparing neighbours is enough, as
        // `devmode` still holds the previous page's setup.
        if (i > 0 && !samePaper(job.pages[i], job.pages[i - 1])) {
            applyPageSetup(job.pages[i], storedMargin, devmode);
            if (!dc->reset(&devmode.dm, error)) return fail(*dc, paperProblem(job, i, error), error);
        }
        const std::string page = pageLabel(job, i);
        if (dc->startPage() <= 0) {
            // The first page creates the file: the driver says what stood in its way.
            std::string why = i == 0 ? driverReason(*dc) : std::string();
            // A reason found for the first page stands alone as the message; otherwise the page is
            // named and any reason the driver has is appended.
            return fail(*dc, why.empty() ? withDriverReason(*dc, "the printer driver could not begin " + page) : why,
                        error);
        }
        if (job.drawPage) {
            std::string why;
            if (!job.drawPage(*dc, i, why)) return fail(*dc, pageLabel(job, i) + ": " + why, error);
        }
        if (dc->endPage() <= 0)
            return fail(*dc, withDriverReason(*dc, "the printer driver could not finish " + page), error);
    }
    if (dc->endDoc() <= 0) {
        error = withDriverReason(*dc, "the printer driver could not write the document");
        return false;
    }
    // The closing callback is optional and runs only once the document has ended successfully. A
    // job without pages gets here too.
    return !job.endDocument || job.endDocument(*dc, error);
}

}  // namespace hostgdi
