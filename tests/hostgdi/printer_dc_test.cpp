// Device contexts on a driver: the order of the driver calls, the states of
// a job, reset and deletion.
#include "common/driver_devmode.h"
#include "hostgdi/services/engine_objects.h"
#include "hostgdi/front/printer_dc.h"
#include "tests/common/store_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A driver of the test's own that records the calls it receives and, unlike
// ours, leaves its surfaces for the engine to clean up.
namespace fake {

// Log shared by the whole test program, one entry per driver call in order of arrival. Tests note
// its size as a mark and compare what was added after it, so refused calls show up as missing
// entries.
std::vector<std::string> calls;
BOOL startPageResult = TRUE;
// Devices alive now: up in enablePdev, down in disablePdev. SetUp does not reset it, so the exact
// counts the tests expect also depend on earlier contexts having released their devices.
int devices = 0;

struct Device {
    HDEV hdev = nullptr;
};

DHPDEV APIENTRY enablePdev(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE) {
    calls.push_back("EnablePDEV");
    ++devices;
    // The pointer itself serves as the opaque device handle. The other callbacks cast it back, and
    // disablePdev frees it.
    return reinterpret_cast<DHPDEV>(new Device);
}
void APIENTRY completePdev(DHPDEV d, HDEV hdev) {
    calls.push_back("CompletePDEV");
    // enableSurface passes this handle on to the engine, so CompletePDEV has to come before
    // EnableSurface.
    reinterpret_cast<Device*>(d)->hdev = hdev;
}
BOOL APIENTRY resetPdev(DHPDEV, DHPDEV) {
    calls.push_back("ResetPDEV");
    return TRUE;
}
void APIENTRY disablePdev(DHPDEV d) {
    calls.push_back("DisablePDEV");
    --devices;
    delete reinterpret_cast<Device*>(d);
}
HSURF APIENTRY enableSurface(DHPDEV d) {
    calls.push_back("EnableSurface");
    HSURF s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(d), SIZEL{100, 100}, BMF_24BPP);
    // Ties the surface to its device, which lets the engine find it when the device goes.
    EngAssociateSurface(s, reinterpret_cast<Device*>(d)->hdev, 0);
    return s;
}
// Records the call and deletes nothing. SurfacesTheDriverLeavesGoWithTheirDevice depends on the
// surface still existing at this point.
void APIENTRY disableSurface(DHPDEV) { calls.push_back("DisableSurface"); }
BOOL APIENTRY startDoc(SURFOBJ*, LPWSTR, DWORD) {
    calls.push_back("StartDoc");
    return TRUE;
}
BOOL APIENTRY startPage(SURFOBJ*) {
    calls.push_back("StartPage");
    return startPageResult;
}
BOOL APIENTRY sendPage(SURFOBJ*) {
    calls.push_back("SendPage");
    return TRUE;
}
BOOL APIENTRY endDoc(SURFOBJ*, FLONG flags) {
    calls.push_back(flags & ED_ABORTDOC ? "EndDoc(abort)" : "EndDoc");
    return TRUE;
}
ULONG APIENTRY escape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    calls.push_back("Escape");
    return 1;
}

template <typename F>
DRVFN entry(ULONG index, F* f) {
    // Nothing checks that the index fits the signature of f. A wrong pair would compile and then
    // be called through the wrong function type.
    return DRVFN{index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f))};
}

DRVFN table[] = {
    entry(INDEX_DrvEnablePDEV, enablePdev),     entry(INDEX_DrvCompletePDEV, completePdev),
    entry(INDEX_DrvResetPDEV, resetPdev),       entry(INDEX_DrvDisablePDEV, disablePdev),
    entry(INDEX_DrvEnableSurface, enableSurface), entry(INDEX_DrvDisableSurface, disableSurface),
    entry(INDEX_DrvStartDoc, startDoc),         entry(INDEX_DrvStartPage, startPage),
    entry(INDEX_DrvSendPage, sendPage),         entry(INDEX_DrvEndDoc, endDoc),
    entry(INDEX_DrvEscape, escape),
};

// Hands out a pointer to the static table, with the count taken from its size (11 entries now), so
// a new row needs no other change.
BOOL APIENTRY enableDriver(ULONG, ULONG, DRVENABLEDATA* data) {
    *data = DRVENABLEDATA{DDI_DRIVER_VERSION_NT4, sizeof table / sizeof table[0], table};
    return TRUE;
}
BOOL APIENTRY queryDriverInfo(DWORD, PVOID buffer, DWORD, PDWORD needed) {
    *needed = 4;
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}
void APIENTRY disableDriver() {}

}  // namespace fake

class FakeDriverDC : public ::testing::Test {
protected:
    void SetUp() override {
        fake::calls.clear();
        // A test may have switched page starts to fail; without this the next test would inherit
        // it.
        fake::startPageResult = TRUE;
        std::string error;
        library = hostgdi::DriverLibrary::linked(fake::enableDriver, fake::queryDriverInfo, fake::disableDriver, error);
        ASSERT_TRUE(library) << error;
        dc = hostgdi::PrinterDC::create(*library, hostgdi::kPrinterName, nullptr, error);
        ASSERT_TRUE(dc) << error;
    }
    // The mark must not exceed the current size of the log. A mark equal to the size gives an
    // empty list.
    std::vector<std::string> callsSince(std::size_t mark) const {
        return std::vector<std::string>(fake::calls.begin() + static_cast<long>(mark), fake::calls.end());
    }

    pooltest::ScratchStore store;
    // Declared before dc and so destroyed after it: the context is created from this library and
    // goes first.
    std::unique_ptr<hostgdi::DriverLibrary> library;
    std::unique_ptr<hostgdi::PrinterDC> dc;
};

using Calls = std::vector<std::string>;

TEST_F(FakeDriverDC, DeviceIsMadeAndUnmadeInTheEngineOrder) {
    EXPECT_EQ(fake::calls, (Calls{"EnablePDEV", "CompletePDEV", "EnableSurface"}));
    EXPECT_TRUE(dc->deleteDC());
    // Creation logged exactly three calls, so mark 3 leaves just those made by deletion.
    EXPECT_EQ(callsSince(3), (Calls{"DisableSurface", "DisablePDEV"}));
    EXPECT_EQ(fake::devices, 0);
}

TEST_F(FakeDriverDC, SurfacesTheDriverLeavesGoWithTheirDevice) {
    // The counters are compared as differences, so objects that existed before do not matter. The
    // one surface expected to go is the one enableSurface made.
    const auto before = hostgdi::engineObjectCounts();
    EXPECT_TRUE(dc->deleteDC());
    const auto after = hostgdi::engineObjectCounts();
    EXPECT_EQ(after.surfacesFreedWithDevice, before.surfacesFreedWithDevice + 1);
    EXPECT_EQ(after.surfaces, before.surfaces - 1);
    EXPECT_EQ(after.devices, before.devices - 1);
}

TEST_F(FakeDriverDC, NothingReachesTheDriverAfterDeletion) {
    ASSERT_TRUE(dc->deleteDC());
    const std::size_t mark = fake::calls.size();
    std::string error;
    // A refused escape answers -1, while the job calls answer SP_ERROR and reset and deleteDC
    // answer false.
    EXPECT_EQ(dc->extEscape(0x10001, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(dc->startDoc(u"doc"), hostgdi::SP_ERROR);
    EXPECT_EQ(dc->startPage(), hostgdi::SP_ERROR);
    EXPECT_EQ(dc->endDoc(), hostgdi::SP_ERROR);
    EXPECT_FALSE(dc->reset(nullptr, error));
    EXPECT_FALSE(dc->deleteDC());
    EXPECT_EQ(callsSince(mark), Calls{});
}

TEST_F(FakeDriverDC, JobCallsOutOfOrderAreRefused) {
    const std::size_t mark = fake::calls.size();
    // With no job open the three calls fail. They leave no entry in the log checked at the end, so
    // the refusal happens before the driver.
    EXPECT_EQ(dc->startPage(), hostgdi::SP_ERROR);
    EXPECT_EQ(dc->endPage(), hostgdi::SP_ERROR);
    EXPECT_EQ(dc->endDoc(), hostgdi::SP_ERROR);
    EXPECT_GT(dc->startDoc(u"doc"), 0);
    EXPECT_EQ(dc->startDoc(u"doc"), hostgdi::SP_ERROR);
    EXPECT_GT(dc->startPage(), 0);
    std::string error;
    // An open page blocks the reset. Between pages of a job it is allowed, as
    // ResetMakesTheNewDeviceBeforeTheOldGoes shows.
    EXPECT_FALSE(dc->reset(nullptr, error));
    EXPECT_NE(error.find("inside a page"), std::string::npos);
    // EndDoc ends the open page first.
    EXPECT_GT(dc->endDoc(), 0);
    EXPECT_EQ(callsSince(mark), (Calls{"StartDoc", "StartPage", "SendPage", "EndDoc"}));
}

TEST_F(FakeDriverDC, FailedPageFailsTheWholeJob) {
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    fake::startPageResult = FALSE;
    const std::size_t mark = fake::calls.size();
    EXPECT_EQ(dc->startPage(), hostgdi::SP_ERROR);
    // The driver would accept a page again, yet the job stays failed: the second startPage is
    // refused without a call, which is why the log holds a single StartPage.
    fake::startPageResult = TRUE;
    EXPECT_EQ(dc->startPage(), hostgdi::SP_ERROR);
    // Ending the failed job reports an error, but the driver still gets one EndDoc, with the abort
    // flag.
    EXPECT_EQ(dc->endDoc(), hostgdi::SP_ERROR);
    EXPECT_EQ(callsSince(mark), (Calls{"StartPage", "EndDoc(abort)"}));
    // The context can print the next job.
    EXPECT_GT(dc->startDoc(u"next"), 0);
}

TEST_F(FakeDriverDC, ResetMakesTheNewDeviceBeforeTheOldGoes) {
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    const std::size_t mark = fake::calls.size();
    std::string error;
    ASSERT_TRUE(dc->reset(nullptr, error)) << error;
    // The new device is complete, surface included, before ResetPDEV is called with both, and the
    // old one goes last. The live count runs 1, 2, 1. No EndDoc appears, so the open job is not
    // ended at the driver.
    EXPECT_EQ(callsSince(mark), (Calls{"EnablePDEV", "CompletePDEV", "EnableSurface", "ResetPDEV", "DisableSurface",
                                       "DisablePDEV"}));
    EXPECT_EQ(fake::devices, 1);
}

TEST_F(FakeDriverDC, DeletingInsideAJobAbortsIt) {
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    const std::size_t mark = fake::calls.size();
    EXPECT_TRUE(dc->deleteDC());
    // There is no SendPage: the open page is dropped, whereas endDoc would have sent it first.
    EXPECT_EQ(callsSince(mark), (Calls{"EndDoc(abort)", "DisableSurface", "DisablePDEV"}));
}

TEST_F(FakeDriverDC, EscapesReachTheDriver) {
    const std::size_t mark = fake::calls.size();
    EXPECT_EQ(dc->extEscape(0x10004, 1, "\x01", 0, nullptr), 1);
    // A negative input length is refused before the driver is called, so the log holds one Escape
    // for the two calls. The 1 returned above is the fake's own answer.
    EXPECT_EQ(dc->extEscape(0x10004, -1, "\x01", 0, nullptr), -1);
    EXPECT_EQ(callsSince(mark), Calls{"Escape"});
}

// Stands outside the fixture because SetUp would already create a valid context. It needs just a
// store and a library, and expects the error to name the printer asked for.
TEST(PrinterDC, UnknownPrinterIsRefused) {
    pooltest::ScratchStore store;
    std::string error;
    auto library =
        hostgdi::DriverLibrary::linked(fake::enableDriver, fake::queryDriverInfo, fake::disableDriver, error);
    ASSERT_TRUE(library);
    EXPECT_FALSE(hostgdi::PrinterDC::create(*library, u"No Such Printer", nullptr, error));
    EXPECT_NE(error.find("No Such Printer"), std::string::npos);
}

}  // namespace
