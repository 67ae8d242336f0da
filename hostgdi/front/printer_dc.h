// A device context for the printer, in the style of GDI: created with a
// device mode, it makes the driver's device and surface, routes escapes, runs
// the document and its pages, resets between pages and is deleted. It calls
// the driver only in the order the Windows graphics engine does, and never
// again once deleted.
#pragma once

#include "hostgdi/front/driver_library.h"
#include "platform/ddi.h"

#include <memory>
#include <string>

namespace hostgdi {

// Result of the document and page calls that fail, as GDI's SP_ERROR.
constexpr int SP_ERROR = -1;

// The printer the installer registers.
inline constexpr WCHAR kPrinterName[] = u"VelmoPDF Pro";

class PrinterDC {
public:
    // As CreateDC for the printer: the printer's stored device mode (from the
    // spooler) with the caller's (may be null) merged into it. Null, with the
    // reason in `error`, when there is no such printer or the driver cannot
    // make its device or surface.
    static std::unique_ptr<PrinterDC> create(const DriverLibrary& driver, WStringView printer,
                                             const DEVMODEW* devmode, std::string& error);
    ~PrinterDC();
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;

    // ExtEscape: the driver's DrvEscape result; -1 for negative sizes or a deleted DC.
    int extEscape(int code, int inSize, const void* in, int outSize, void* out);
    // DrawEscape: the driver's DrvDrawEscape result, clipped to the surface.
    int drawEscape(int code, int inSize, const void* in);

    // The job identifier (> 0), or SP_ERROR.
    int startDoc(const WString& documentName);
    // > 0 on success, SP_ERROR when the driver fails the page: the job then
    // fails as a whole, and every later page and EndDoc report SP_ERROR.
    int startPage();
    int endPage();
    // Ends the open page first. SP_ERROR when the job failed or the driver
    // could not finish the document.
    int endDoc();
    int abortDoc();

    // ResetDC: a new device with the new device mode takes over between pages.
    // False (the old device stays) inside a page or when the driver refuses.
    bool reset(const DEVMODEW* devmode, std::string& error);
    // Aborts an open job, then disables the surface and the device.
    bool deleteDC();
    bool isDeleted() const { return deleted_; }

    // The capabilities the driver reported for the current device.
    const GDIINFO& caps() const { return device_.gdiInfo; }
    const DEVINFO& devInfo() const { return device_.devInfo; }
    DHPDEV driverDevice() const { return device_.dhpdev; }
    const DriverLibrary& driver() const { return driver_; }
    HDEV engineDevice() const { return device_.hdev; }
    SURFOBJ* surface() const { return device_.so; }
    // The identifier of the current (or last) job.
    DWORD jobId() const { return jobId_; }

private:
    struct Device {
        HDEV hdev = nullptr;
        DHPDEV dhpdev = nullptr;
        HSURF hsurf = nullptr;
        SURFOBJ* so = nullptr;
        GDIINFO gdiInfo{};
        DEVINFO devInfo{};
    };
    enum class JobState { None, Open, InPage, Failed };

    PrinterDC(const DriverLibrary& driver, WStringView name, HANDLE printer)
        : driver_(driver), printerName_(name), printer_(printer) {}
    bool enableDevice(const DEVMODEW* devmode, Device& out, std::string& error);
    void disableDevice(Device& device);
    int failJob();
    bool endJob(FLONG flags);
    bool usable() const { return !deleted_; }

    const DriverLibrary& driver_;
    WString printerName_;
    HANDLE printer_;  // the spooler's handle, owned; the driver keeps a copy
    Device device_;
    JobState job_ = JobState::None;
    DWORD jobId_ = 0;
    bool deleted_ = false;
};

}  // namespace hostgdi
