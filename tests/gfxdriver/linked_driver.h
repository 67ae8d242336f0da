// The graphics driver linked into the test program, driven through hostgdi's
// device contexts as the graphics engine drives it, in a printer store of the
// test's own.
#pragma once

#include "common/driver_devmode.h"
#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "gfxdriver/driver_device.h"
#include "hostgdi/front/printer_dc.h"
#include "uidriver/host/job_handover.h"
#include "platform/files.h"
#include "tests/common/store_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gfxtest {

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::ESC_GET_SETTINGS;

// The built-in defaults, in device RGB so that colours read as rg and RG.
inline DriverDevmode defaultDevmode() {
    DriverDevmode dm;
    BuildDefaultDevmode(dm);
    dm.settings.colorSpace = 0;
    return dm;
}

// A device mode for a paper of the table.
inline DriverDevmode paperDevmode(SHORT paperSize, SHORT orientation = DMORIENT_PORTRAIT, SHORT dpi = 600) {
    DriverDevmode dm = defaultDevmode();
    dm.dm.dmPaperSize = paperSize;
    dm.dm.dmOrientation = orientation;
    dm.dm.dmPrintQuality = dpi;
    return dm;
}

// A user-defined size, tenths of a millimetre, with its margin.
inline DriverDevmode customDevmode(SHORT paperSize, SHORT width, SHORT length, std::int32_t margin) {
    DriverDevmode dm = defaultDevmode();
    dm.dm.dmPaperSize = paperSize;
    dm.dm.dmPaperWidth = width;
    dm.dm.dmPaperLength = length;
    dm.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.settings.pageMargin = margin;
    return dm;
}

class LinkedDriver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library_ = hostgdi::DriverLibrary::linked(DrvEnableDriver, DrvQueryDriverInfo, DrvDisableDriver, error);
        ASSERT_TRUE(library_) << error;
    }

    std::unique_ptr<hostgdi::PrinterDC> createDC(const DriverDevmode& dm) {
        std::string error;
        auto dc = hostgdi::PrinterDC::create(*library_, hostgdi::kPrinterName, &dm.dm, error);
        EXPECT_TRUE(dc) << error;
        return dc;
    }

    static korvipdf::DriverDevice& deviceOf(const hostgdi::PrinterDC& dc) {
        return *reinterpret_cast<korvipdf::DriverDevice*>(dc.driverDevice());
    }

    // The device's record as ESC_GET_SETTINGS hands it out.
    static DriverDevmode settingsOf(hostgdi::PrinterDC& dc) {
        DriverDevmode out{};
        EXPECT_EQ(dc.extEscape(ESC_GET_SETTINGS, 0, nullptr, sizeof out, &out), 1);
        return out;
    }

    // Hands over a destination in the scratch folder; returns its path.
    std::string handOver(hostgdi::PrinterDC& dc, const std::string& name, korvipdu::JobDocument doc = {}) {
        const std::string path = store_.dir.file(name);
        doc.destination = platform::fromUtf8(path);
        std::string error;
        EXPECT_TRUE(korvipdu::handOverJob(dc, doc, error)) << error;
        return path;
    }

    const hostgdi::DriverLibrary& library() const { return *library_; }
    const testsupport::ScratchDir& scratch() const { return store_.dir; }

private:
    pooltest::ScratchStore store_;
    std::unique_ptr<hostgdi::DriverLibrary> library_;
};

}  // namespace gfxtest
