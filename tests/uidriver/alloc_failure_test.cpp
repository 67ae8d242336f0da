// Memory exhaustion inside the user-interface driver's entry points: the
// caller gets the entry's failure result with the last error set, never an
// exception.
#include "common/driver_devmode.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "tests/common/pool_fixture.h"
#include "tests/common/store_env.h"
#include "tests/support/failing_allocator.h"
#include "uidriver/entry_points.h"

#include <gtest/gtest.h>

using velmocommon::DriverDevmode;

namespace {

TEST(UiDriverAllocationFailure, DocumentPropertiesFailCleanly) {
    pooltest::ScratchStore store;
    DriverDevmode in = pooltest::defaults();
    in.dm.dmFields = DM_SCALE;
    in.dm.dmScale = 50;
    // Opened before the sweep, so that the countdown covers only what happens inside the entry
    // point.
    HANDLE printer = platform::openPrinter(u"VelmoPDF Pro");
    ASSERT_NE(printer, nullptr);
    // Each run fails one allocation later than the run before. The check runs after the countdown
    // is disarmed, so the assertions can allocate freely.
    const long runs = testsupport::sweepAllocationFailures(
        [&] {
            DriverDevmode out{};
            // Cleared in each run; otherwise the error left by the previous failure could satisfy
            // the check.
            SetLastError(0);
            return DrvDocumentProperties(nullptr, printer, nullptr, &out.dm, &in.dm, DM_OUT_BUFFER | DM_IN_BUFFER);
        },
        [&](LONG result, long k, bool failed) {
            // The last run, which met no failure, has to succeed; this shows that the earlier
            // failures left nothing broken behind.
            if (!failed) {
                EXPECT_EQ(result, IDOK);
                return;
            }
            EXPECT_EQ(result, -1) << "allocation " << k;
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << k;
        });
    // The sweep returns the index of the first run without a failure. 0 would mean that the call
    // never allocated and no failure was tested.
    EXPECT_GT(runs, 0);
    platform::closePrinter(printer);
}

TEST(UiDriverAllocationFailure, ConvertingToTheDriverDefaultFailsCleanly) {
    pooltest::ScratchStore store;
    testsupport::sweepAllocationFailures(
        [&] {
            DriverDevmode out{};
            LONG size = sizeof out;
            // A writable array, since the entry point takes a non-const name.
            WCHAR name[] = u"VelmoPDF Pro";
            return DrvConvertDevMode(name, nullptr, &out.dm, &size, CDM_DRIVER_DEFAULT);
        },
        [&](BOOL result, long k, bool failed) {
            if (failed) EXPECT_EQ(result, FALSE) << "allocation " << k;
            else EXPECT_EQ(result, TRUE);
        });
}

}  // namespace
