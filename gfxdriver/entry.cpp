// Loading: the three exports and the table of device-driver functions the
// graphics engine calls.
#include "gfxdriver/driver_device.h"
#include "platform/entry_guard.h"

namespace korvipdf {

// The host library exports only these three names, as korvipdf.def does on win32.
#ifdef _WIN32
#define KORVIPDF_EXPORT
#else
#define KORVIPDF_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The table holds every entry as the interface's generic function pointer;
// void (*)() is the type the compiler accepts as a go-between for such casts.
template <typename F>
DRVFN entry(ULONG index, F* function) {
    return DRVFN{index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function))};
}

DRVFN kFunctions[] = {
    entry(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    entry(INDEX_DrvResetPDEV, DrvResetPDEV),
    entry(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    entry(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    entry(INDEX_DrvEnableSurface, DrvEnableSurface),
    entry(INDEX_DrvDisableSurface, DrvDisableSurface),
    entry(INDEX_DrvBitBlt, DrvBitBlt),
    entry(INDEX_DrvStretchBlt, DrvStretchBlt),
    entry(INDEX_DrvCopyBits, DrvCopyBits),
    entry(INDEX_DrvTextOut, DrvTextOut),
    entry(INDEX_DrvSendPage, DrvSendPage),
    entry(INDEX_DrvStrokePath, DrvStrokePath),
    entry(INDEX_DrvFillPath, DrvFillPath),
    entry(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    entry(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    entry(INDEX_DrvStartPage, DrvStartPage),
    entry(INDEX_DrvStartDoc, DrvStartDoc),
    entry(INDEX_DrvEscape, DrvEscape),
    entry(INDEX_DrvDrawEscape, DrvDrawEscape),
    entry(INDEX_DrvEndDoc, DrvEndDoc),
    entry(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    entry(INDEX_DrvQueryDeviceSupport, DrvQueryDeviceSupport),
};
constexpr ULONG kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
static_assert(kFunctionCount == 22);

// The table is read by the system's graphics engine with these numbers.
static_assert(INDEX_DrvEnablePDEV == 0 && INDEX_DrvCompletePDEV == 1 && INDEX_DrvDisablePDEV == 2 &&
              INDEX_DrvEnableSurface == 3 && INDEX_DrvDisableSurface == 4 && INDEX_DrvResetPDEV == 7 &&
              INDEX_DrvRealizeBrush == 12 && INDEX_DrvStrokePath == 14 && INDEX_DrvFillPath == 15 &&
              INDEX_DrvStrokeAndFillPath == 16 && INDEX_DrvBitBlt == 18 && INDEX_DrvCopyBits == 19 &&
              INDEX_DrvStretchBlt == 20 && INDEX_DrvTextOut == 23 && INDEX_DrvEscape == 24 &&
              INDEX_DrvDrawEscape == 25 && INDEX_DrvSendPage == 32 && INDEX_DrvStartPage == 33 &&
              INDEX_DrvEndDoc == 34 && INDEX_DrvStartDoc == 35 && INDEX_DrvGetGlyphMode == 37 &&
              INDEX_DrvQueryDeviceSupport == 76);

constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;
static_assert(kDriverVersion == 0x20000);

}  // namespace

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

KORVIPDF_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        if (iEngineVersion < kDriverVersion || cj < sizeof(DRVENABLEDATA) || !pded) return FALSE;
        pded->iDriverVersion = kDriverVersion;
        pded->c = kFunctionCount;
        pded->pdrvfn = kFunctions;
        return TRUE;
    });
}

KORVIPDF_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        if (dwMode != DRVQUERY_USERMODE) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
        if (!pBuffer || cbBuf < sizeof(DWORD)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *static_cast<DWORD*>(pBuffer) = TRUE;  // a user-mode driver
        return TRUE;
    });
}

KORVIPDF_EXPORT void APIENTRY DrvDisableDriver() {}

}  // extern "C"
