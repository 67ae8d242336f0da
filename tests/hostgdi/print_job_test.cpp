// Print jobs through the built graphics driver, checked with the PDF tools.
#include "common/string_pool.h"
#include "hostgdi/front/print_job.h"
#include "uidriver/host/job_handover.h"
#include "platform/files.h"
#include "platform/spooler.h"
#include "tests/common/store_env.h"

#include <gtest/gtest.h>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;

namespace {

using testsupport::quote;
using testsupport::run;

// Each test gets its own scratch store and a freshly loaded driver, so printer settings written by
// one are not meant to reach the next.
class DriverJob : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the driver
    // without checking it for null.
    void SetUp() override {
        std::string error;
        driver = hostgdi::DriverLibrary::load(hostgdi::defaultDriverPath(), error);
        ASSERT_TRUE(driver) << error;
    }
    std::string file(const std::string& name) const { return store.dir.file(name); }

    // Members are destroyed in reverse order, so the driver goes before the store and its folder.
    pooltest::ScratchStore store;
    std::unique_ptr<hostgdi::DriverLibrary> driver;
};

TEST_F(DriverJob, ThreePapersMakeOnePdfWithTheirBoxesAndInformation) {
    if (!testsupport::haveTool("pdfinfo") || !testsupport::haveTool("qpdf")) GTEST_SKIP() << "pdfinfo and qpdf needed";
    hostgdi::PrintJob job = hostgdi::defaultPrintJob();
    const std::string path = file("three.pdf");
    korvipdu::JobDocument document;
    document.destination = platform::fromUtf8(path);
    document.title = u"Quarterly report";
    document.author = u"Ann Smith";
    document.creator = u"Report Writer";
    // The destination and the document's information are put into the job before it runs; the
    // pages are set separately.
    korvipdu::handOverAtStart(job, document);
    // The user-defined size is in tenths of a millimetre: 1000 is 100 mm, and 100 / 25.4 * 72 =
    // 283.46 points, the width expected for page 3. Landscape swaps Letter's 612 by 792 to 792 by
    // 612.
    job.pages = {
        hostgdi::PageSetup{9, 0, 0, DMORIENT_PORTRAIT},       // A4
        hostgdi::PageSetup{1, 0, 0, DMORIENT_LANDSCAPE},      // Letter
        hostgdi::PageSetup{DMPAPER_USER, 1000, 2000, DMORIENT_PORTRAIT},
    };
    std::string error;
    ASSERT_TRUE(hostgdi::runPrintJob(*driver, job, error)) << error;

    // Without a page range pdfinfo reports the box of the first page only.
    const auto boxes = run("pdfinfo -box -f 1 -l 3 " + quote(path));
    ASSERT_EQ(boxes.exitCode, 0) << boxes.output;
    EXPECT_NE(boxes.output.find("Page    1 MediaBox:      0.00     0.00   595.28   841.89"), std::string::npos)
        << boxes.output;
    EXPECT_NE(boxes.output.find("Page    2 MediaBox:      0.00     0.00   792.00   612.00"), std::string::npos)
        << boxes.output;
    EXPECT_NE(boxes.output.find("Page    3 MediaBox:      0.00     0.00   283.46   566.93"), std::string::npos)
        << boxes.output;
    EXPECT_NE(boxes.output.find("Pages:           3"), std::string::npos);
    EXPECT_NE(boxes.output.find("Title:           Quarterly report"), std::string::npos) << boxes.output;
    EXPECT_NE(boxes.output.find("Author:          Ann Smith"), std::string::npos);
    EXPECT_NE(boxes.output.find("Creator:         Report Writer"), std::string::npos);

    // qpdf exits with 0 only if it found neither errors nor warnings, so this checks the file's
    // structure beyond what pdfinfo reads.
    const auto check = run("qpdf --check " + quote(path));
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(DriverJob, UnwritableDestinationFailsTheJobWithoutAFile) {
    hostgdi::PrintJob job = hostgdi::defaultPrintJob();
    const std::string path = file("no-such-folder/out.pdf");
    korvipdu::handOverAtStart(job, platform::fromUtf8(path));
    job.pages = {hostgdi::PageSetup{}};
    std::string error;
    EXPECT_FALSE(hostgdi::runPrintJob(*driver, job, error));
    // The cause, not only the page that failed.
    EXPECT_EQ(error, "no file can be created in its folder (No such file or directory)");
    // A failed job must not leave a partial or empty file at the destination.
    EXPECT_FALSE(platform::fileExists(platform::fromUtf8(path)));
}

TEST_F(DriverJob, PathsThatDoNotFitTheirSlotAreRefused) {
    hostgdi::PrintJob job = hostgdi::defaultPrintJob();
    // The name alone has 304 characters, so the path is over the limit of 259 whatever the scratch
    // folder is called. It has to be refused, not cut short, or the output would land under
    // another name.
    korvipdu::handOverAtStart(job, platform::fromUtf8(file(std::string(300, 'a') + ".pdf")));
    job.pages = {hostgdi::PageSetup{}};
    std::string error;
    EXPECT_FALSE(hostgdi::runPrintJob(*driver, job, error));
    EXPECT_NE(error.find("longer than 259"), std::string::npos) << error;
}

// The device context starts from the printer's stored device mode and takes
// only what the application's marks.
TEST_F(DriverJob, StoredDefaultIsMergedWithTheApplicationsDevmode) {
    DriverDevmode stored;
    BuildDefaultDevmode(stored);
    // Both stored values differ from what the test would see by accident: landscape must survive
    // the merge, while 300 dpi must give way to the application's 600.
    stored.dm.dmOrientation = DMORIENT_LANDSCAPE;
    stored.dm.dmPrintQuality = 300;
    HANDLE printer = platform::openPrinter(hostgdi::kPrinterName, true);
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(platform::writePrinterDevmode(printer, stored.dm));
    platform::closePrinter(printer);

    DEVMODEW application{};
    application.dmSize = sizeof application;
    // Only the print quality is marked. The orientation is 0 in this zeroed structure, and taking
    // it over unmarked would lose the stored landscape.
    application.dmFields = DM_PRINTQUALITY;
    application.dmPrintQuality = 600;
    std::string error;
    auto dc = hostgdi::PrinterDC::create(*driver, hostgdi::kPrinterName, &application, error);
    ASSERT_TRUE(dc) << error;
    // The whole sheet would be 297 / 25.4 * 600 = 7016 by 4961 pixels; the surface is about 298
    // smaller each way. Portrait would swap the two numbers, and the stored 300 dpi would roughly
    // halve them.
    EXPECT_EQ(dc->surface()->sizlBitmap.cx, 6718);  // A4 landscape at 600 dpi
    EXPECT_EQ(dc->surface()->sizlBitmap.cy, 4662);
}

// Everything but the paper is the default, so the refusal is due to the paper. It is reported as a
// failure to get the drawing surface, and no context is returned.
TEST_F(DriverJob, UnknownPaperGivesNoDeviceContext) {
    DriverDevmode dm;
    BuildDefaultDevmode(dm);
    dm.dm.dmPaperSize = 99;
    std::string error;
    EXPECT_FALSE(hostgdi::PrinterDC::create(*driver, hostgdi::kPrinterName, &dm.dm, error));
    EXPECT_NE(error.find("drawing surface"), std::string::npos) << error;
}

}  // namespace
