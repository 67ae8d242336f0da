/*
 * Drives a printer driver through the life of a device context, holding one Device and one job
 * state that decides which document and page calls are accepted. A job goes from None to Open in
 * startDoc, to InPage in startPage, back to Open in endPage and to None in endDoc or abortDoc; a
 * page the driver refuses leaves it Failed until it is ended. enableDevice and disableDevice build
 * and tear down a Device as a unit, so reset can prepare a second one beside the current one.
 */
#include "hostgdi/front/printer_dc.h"

#include "common/driver_devmode.h"
#include "hostgdi/services/engine_objects.h"
#include "platform/files.h"
#include "platform/spooler.h"

using velmocommon::DriverDevmode;
using velmocommon::LoadPrinterDevmode;
using velmocommon::MergeDevmode;

namespace hostgdi {
namespace {

// The port the installer gives the printer.
const WCHAR kPortName[] = u"VELMOPDF:";

// Job identifiers come from the spooler, one sequence for the process.
DWORD nextJobId() {
    static DWORD last = 0;
    return ++last;
}

}  // namespace

std::unique_ptr<PrinterDC> PrinterDC::create(const DriverLibrary& driver, WStringView printer,
                                             const DEVMODEW* devmode, std::string& error) {
    HANDLE handle = platform::openPrinter(printer);
    if (!handle) {
        error = "there is no printer named \"" + platform::toUtf8(printer) + "\"";
        return nullptr;
    }
    std::unique_ptr<PrinterDC> dc(new PrinterDC(driver, printer, handle));
    if (!dc->enableDevice(devmode, dc->device_, error)) {
        // The destructor still closes the handle. Marking the context deleted keeps its deleteDC
        // from disabling a device that enableDevice has already undone.
        dc->deleted_ = true;
        return nullptr;
    }
    return dc;
}

PrinterDC::~PrinterDC() {
    // The driver was given the spooler's handle, so its device goes before the handle is closed.
    deleteDC();
    platform::closePrinter(printer_);
}

bool PrinterDC::enableDevice(const DEVMODEW* devmode, Device& out, std::string& error) {
    // As Windows does: the printer's stored default with the caller's merged in.
    DriverDevmode merged;
    if (!LoadPrinterDevmode(printer_, merged)) {
        error = "the printer's stored settings cannot be read";
        return false;
    }
    MergeDevmode(devmode, merged);

    // The engine's handle must exist first because DrvEnablePDEV receives it; the driver's device
    // is bound to it once that call returns one.
    out.hdev = createEngineDevice();
    WString port(kPortName), printer(printerName_);
    out.dhpdev = driver_.entry<decltype(DrvEnablePDEV)>(INDEX_DrvEnablePDEV)(
        &merged.dm, port.data(), 0, nullptr, sizeof out.gdiInfo, reinterpret_cast<ULONG*>(&out.gdiInfo),
        sizeof out.devInfo, &out.devInfo, out.hdev, printer.data(), printer_);
    if (!out.dhpdev) {
        deleteEngineDevice(out.hdev);
        error = "the printer driver could not create its device";
        return false;
    }
    bindDriverDevice(out.hdev, out.dhpdev);
    driver_.entry<decltype(DrvCompletePDEV)>(INDEX_DrvCompletePDEV)(out.dhpdev, out.hdev);

    out.hsurf = driver_.entry<decltype(DrvEnableSurface)>(INDEX_DrvEnableSurface)(out.dhpdev);
    out.so = out.hsurf ? engineSurface(out.hsurf) : nullptr;
    // A surface handle alone is not enough: its SURFOBJ must belong to this very device. On
    // failure the steps are undone in reverse, without DrvDisableSurface when no surface was made.
    if (!out.so || out.so->hdev != out.hdev) {
        error = out.hsurf ? "the printer driver's surface is not associated with its device"
                          : "the printer driver could not create its drawing surface";
        if (out.hsurf) driver_.entry<decltype(DrvDisableSurface)>(INDEX_DrvDisableSurface)(out.dhpdev);
        driver_.entry<decltype(DrvDisablePDEV)>(INDEX_DrvDisablePDEV)(out.dhpdev);
        deleteEngineDevice(out.hdev);
        out = Device{};
        return false;
    }
    return true;
}

void PrinterDC::disableDevice(Device& device) {
    driver_.entry<decltype(DrvDisableSurface)>(INDEX_DrvDisableSurface)(device.dhpdev);
    driver_.entry<decltype(DrvDisablePDEV)>(INDEX_DrvDisablePDEV)(device.dhpdev);
    // Whatever surface the driver left behind goes with its device.
    deleteEngineDevice(device.hdev);
    device = Device{};
}

int PrinterDC::extEscape(int code, int inSize, const void* in, int outSize, void* out) {
    if (!usable() || inSize < 0 || outSize < 0) return -1;
    auto* escape = driver_.entry<decltype(DrvEscape)>(INDEX_DrvEscape);
    if (!escape) return 0;
    return static_cast<int>(escape(device_.so, static_cast<ULONG>(code), static_cast<ULONG>(inSize),
                                   const_cast<void*>(in), static_cast<ULONG>(outSize), out));
}

int PrinterDC::drawEscape(int code, int inSize, const void* in) {
    if (!usable() || inSize < 0) return -1;
    auto* escape = driver_.entry<decltype(DrvDrawEscape)>(INDEX_DrvDrawEscape);
    if (!escape) return 0;
    RECTL bounds{0, 0, device_.so->sizlBitmap.cx, device_.so->sizlBitmap.cy};
    return static_cast<int>(
        escape(device_.so, static_cast<ULONG>(code), nullptr, &bounds, static_cast<ULONG>(inSize), const_cast<void*>(in)));
}

int PrinterDC::startDoc(const WString& documentName) {
    if (!usable() || job_ != JobState::None) return SP_ERROR;
    jobId_ = nextJobId();
    WString name(documentName);
    // DrvStartDoc is optional, and without it the job simply opens. When it refuses, the state
    // stays None, so another startDoc may follow, under a new identifier.
    if (auto* start = driver_.entry<decltype(DrvStartDoc)>(INDEX_DrvStartDoc);
        start && !start(device_.so, name.data(), jobId_))
        return SP_ERROR;
    job_ = JobState::Open;
    return static_cast<int>(jobId_);
}

int PrinterDC::failJob() {
    // Failed still counts as a job: startDoc, startPage and endPage refuse until endDoc or
    // abortDoc ends it.
    job_ = JobState::Failed;
    return SP_ERROR;
}

int PrinterDC::startPage() {
    if (!usable() || job_ != JobState::Open) return SP_ERROR;
    if (auto* start = driver_.entry<decltype(DrvStartPage)>(INDEX_DrvStartPage); start && !start(device_.so))
        return failJob();
    job_ = JobState::InPage;
    return 1;
}

int PrinterDC::endPage() {
    if (!usable() || job_ != JobState::InPage) return SP_ERROR;
    if (auto* send = driver_.entry<decltype(DrvSendPage)>(INDEX_DrvSendPage); send && !send(device_.so))
        return failJob();
    job_ = JobState::Open;
    return 1;
}

bool PrinterDC::endJob(FLONG flags) {
    // Cleared before the driver is called, so the job is over even when DrvEndDoc reports failure.
    job_ = JobState::None;
    auto* end = driver_.entry<decltype(DrvEndDoc)>(INDEX_DrvEndDoc);
    return !end || end(device_.so, flags);
}

int PrinterDC::endDoc() {
    if (!usable()) return SP_ERROR;
    // This may change job_ to Open or Failed, so the switch must come after it. A last page the
    // driver refuses thus turns endDoc into an abort that returns SP_ERROR.
    if (job_ == JobState::InPage) endPage();
    switch (job_) {
        case JobState::Open:
            return endJob(0) ? 1 : SP_ERROR;
        case JobState::Failed:
            endJob(ED_ABORTDOC);
            return SP_ERROR;
        default:
            return SP_ERROR;
    }
}

int PrinterDC::abortDoc() {
    if (!usable() || job_ == JobState::None) return SP_ERROR;
    endJob(ED_ABORTDOC);
    return 1;
}

bool PrinterDC::reset(const DEVMODEW* devmode, std::string& error) {
    if (!usable()) {
        error = "the device context has been deleted";
        return false;
    }
    if (job_ == JobState::InPage) {
        error = "the device context cannot be reset inside a page";
        return false;
    }
    // Built apart from device_, so a failure at either step leaves the old device in use.
    // DrvResetPDEV takes both devices, hence the old one is disabled only after that call. An open
    // job stays Open under the same identifier.
    Device next;
    if (!enableDevice(devmode, next, error)) return false;
    auto* resetPdev = driver_.entry<decltype(DrvResetPDEV)>(INDEX_DrvResetPDEV);
    if (resetPdev && !resetPdev(device_.dhpdev, next.dhpdev)) {
        disableDevice(next);
        error = "the printer driver refused the reset";
        return false;
    }
    disableDevice(device_);
    device_ = next;
    return true;
}

bool PrinterDC::deleteDC() {
    if (deleted_) return false;
    // Order matters: abortDoc passes device_.so to the driver and is refused once deleted_ is set,
    // so the job ends before the device is disabled and the flag comes last.
    if (job_ != JobState::None) abortDoc();
    disableDevice(device_);
    deleted_ = true;
    return true;
}

}  // namespace hostgdi
