/*
 * Runs a print job through the driver, from device context to end of document. runPrintJob works
 * on its own copy of the job's device mode, sets it up for the first page before the context is
 * created, hands over the document data, then starts the document and loops over the pages.
 * Between pages the context is reset only where samePaper finds a difference. Failures from
 * startDoc up to the last endPage go through fail, which aborts the document.
 */
#include "hostgdi/print_job.h"

#include "common/driver_escapes.h"
#include "hostgdi/printer_dc.h"
#include "platform/file_replacement.h"

namespace hostgdi {
namespace {

// A PageSetup field left out of this comparison would let a page print with the previous page's
// value.
bool samePaper(const PageSetup& a, const PageSetup& b) {
    return a.paperSize == b.paperSize && a.paperWidth == b.paperWidth && a.paperLength == b.paperLength &&
           a.orientation == b.orientation && a.margin == b.margin;
}

// Why no file can be written at the destination, found by trying as the
// driver does; empty when nothing stands in the way.
std::string destinationProblem(const WString& destination) {
    platform::FileReplacement probe;
    if (!probe.begin(destination, platform::ReplaceOptions{false, false, 0})) return probe.message();
    // The engine's record holds the path of the file it writes.
    if (probe.temporary().size() >= kOutputPathUnits)
        return "the path is too long: the job's file is written beside it, at a path of " +
               std::to_string(probe.temporary().size()) + " characters, and the PDF engine takes at most " +
               std::to_string(kOutputPathUnits - 1);
    return {};
}

// why may be the same string as error, as after a failed reset; the self-assignment keeps the
// text.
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
    // The device mode is reused from page to page: without this, a standard size after a
    // user-defined one would keep the old width and length.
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

// storedMargin is passed in because devmode may already hold an earlier page's margin. With 50
// stored and pages of 20 and -1, the second page gets 50, not 20; 0 counts as a real margin.
void applyPageSetup(const PageSetup& page, int storedMargin, DriverDevmode& devmode) {
    applyPageSetup(page, devmode.dm);
    devmode.settings.pageMargin = page.margin >= 0 ? page.margin : storedMargin;
}

PrintJob defaultPrintJob() {
    PrintJob job;
    BuildDefaultDevmode(job.devmode);
    return job;
}


bool runPrintJob(const DriverLibrary& driver, const PrintJob& job, std::string& error) {
    DriverDevmode devmode = job.devmode;
    const int storedMargin = devmode.settings.pageMargin;
    if (!job.pages.empty()) applyPageSetup(job.pages.front(), storedMargin, devmode);
    std::unique_ptr<PrinterDC> dc = PrinterDC::create(driver, kPrinterName, &devmode.dm, error);
    if (!dc) return false;
    if (!handOverJob(*dc, job.document, error)) return false;
    if (dc->startDoc(job.documentName) <= 0) return fail(*dc, "the printer driver could not start the document", error);
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // Compared with the page before, not with the first: papers A, A, B, A cause a reset
        // before the third and fourth pages.
        if (i > 0 && !samePaper(job.pages[i], job.pages[i - 1])) {
            applyPageSetup(job.pages[i], storedMargin, devmode);
            if (!dc->reset(&devmode.dm, error)) return fail(*dc, error, error);
        }
        const std::string page = "page " + std::to_string(i + 1);
        if (dc->startPage() <= 0) {
            // The first page creates the file: say what stands in its way.
            std::string why = i == 0 ? destinationProblem(job.document.destination) : std::string();
            return fail(*dc, why.empty() ? "the printer driver could not begin " + page : why, error);
        }
        if (job.drawPage) {
            std::string why;
            if (!job.drawPage(*dc, i, why)) return fail(*dc, why, error);
        }
        if (dc->endPage() <= 0) return fail(*dc, "the printer driver could not finish " + page, error);
    }
    if (dc->endDoc() <= 0) {
        error = "the printer driver could not write the document";
        return false;
    }
    return true;
}

}  // namespace hostgdi
