/*
 * Holds the engine's devices, surfaces and palettes in one process-wide registry and gives out
 * numeric handles for them. Calls that take a handle look it up there, so a null, deleted or
 * unknown one is simply not found. A device is created first, then bound to the driver's own
 * device, and only then should surfaces be associated with it, because the association copies the
 * bound value. Deleting a device also frees the surfaces associated with it, while palettes stay
 * until they are deleted themselves.
 */
#include "hostgdi/services/engine_objects.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace hostgdi {
namespace {

struct DeviceRecord {
    DHPDEV dhpdev = nullptr;
};

struct SurfaceRecord {
    SURFOBJ so{};
    FLONG hooks = 0;
    int locks = 0;
    std::vector<unsigned char> ownBits;  // a bitmap whose bits the engine allocated
};

struct PaletteRecord {
    ULONG mode = 0;
    std::vector<ULONG> colors;
};

// Handles are numbers that are never reused, so a stale one is recognised.
class Registry {
public:
    // One counter serves all three maps, so a surface handle never matches a device or palette.
    // The first handle is 0x1004, which leaves null free to mean none.
    std::uintptr_t newHandle() { return next_ += 4; }

    std::map<std::uintptr_t, DeviceRecord> devices;
    // Drivers hold pointers to the SURFOBJ inside a record, so a record must stay at its address
    // until it is erased.
    std::map<std::uintptr_t, std::unique_ptr<SurfaceRecord>> surfaces;
    std::map<std::uintptr_t, PaletteRecord> palettes;
    std::size_t surfacesFreedWithDevice = 0;

private:
    std::uintptr_t next_ = 0x1000;
};

Registry& registry() {
    // Built on first use, so it is ready even for a call made during static initialization.
    static Registry r;
    return r;
}

template <typename H>
std::uintptr_t key(H handle) {
    // A handle is only ever turned into a number for lookup and is never dereferenced.
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename H>
H handle(std::uintptr_t key) {
    return reinterpret_cast<H>(key);
}

// A new bitmap surface of the engine's own, kept under a new handle.
SurfaceRecord& newBitmapRecord(SIZEL sizl, ULONG format) {
    const std::uintptr_t k = registry().newHandle();
    auto record = std::make_unique<SurfaceRecord>();
    record->so.hsurf = handle<HSURF>(k);
    record->so.sizlBitmap = sizl;
    record->so.iBitmapFormat = format;
    record->so.iType = STYPE_BITMAP;
    return *(registry().surfaces[k] = std::move(record));
}

SurfaceRecord* findSurface(HSURF hsurf) {
    auto it = registry().surfaces.find(key(hsurf));
    return it == registry().surfaces.end() ? nullptr : it->second.get();
}

// The range ends at 32 bits per pixel, so the coded formats BMF_JPEG and BMF_PNG are refused here
// and have to go through createCodedSurface().
bool validFormat(ULONG format) { return format >= BMF_1BPP && format <= BMF_32BPP; }

int formatBits(ULONG format) {
    static const int bits[] = {0, 1, 4, 8, 16, 24, 32};
    // Zero marks a format without a fixed pixel size, which EngCreateBitmap takes as a refusal.
    return validFormat(format) ? bits[format] : 0;
}

// Each thread has its own error value. Successful calls do not reset it, so it means something
// only right after a failure.
thread_local DWORD lastError = 0;

}  // namespace

HDEV createEngineDevice() {
    const std::uintptr_t k = registry().newHandle();
    registry().devices[k] = DeviceRecord{};
    return handle<HDEV>(k);
}

bool bindDriverDevice(HDEV hdev, DHPDEV dhpdev) {
    auto it = registry().devices.find(key(hdev));
    if (it == registry().devices.end()) return false;
    // Surfaces associated before this call keep the value they copied then.
    it->second.dhpdev = dhpdev;
    return true;
}

bool isEngineDevice(HDEV hdev) { return registry().devices.count(key(hdev)) != 0; }

bool deleteEngineDevice(HDEV hdev) {
    Registry& r = registry();
    // A null handle stops here. Otherwise the loop below would match every surface that has no
    // device yet, since their hdev is null as well.
    if (!r.devices.erase(key(hdev))) return false;
    for (auto it = r.surfaces.begin(); it != r.surfaces.end();) {
        if (it->second->so.hdev == hdev) {
            // erase() returns the next element; the erased iterator itself must not be advanced.
            it = r.surfaces.erase(it);
            ++r.surfacesFreedWithDevice;
        } else {
            ++it;
        }
    }
    return true;
}

HSURF createCodedSurface(SIZEL sizl, ULONG iFormat, const void* data, ULONG size) {
    if ((iFormat != BMF_JPEG && iFormat != BMF_PNG) || !data || size == 0 || sizl.cx <= 0 || sizl.cy <= 0)
        return nullptr;
    SURFOBJ& so = newBitmapRecord(sizl, iFormat).so;
    so.cjBits = size;
    // The bytes are borrowed, not copied. pvScan0 and lDelta keep their initial values, as coded
    // data has no scan lines to step through.
    so.pvBits = const_cast<void*>(data);  // the driver only reads it
    return so.hsurf;
}

SURFOBJ* engineSurface(HSURF hsurf) {
    SurfaceRecord* s = findSurface(hsurf);
    return s ? &s->so : nullptr;
}

FLONG surfaceHooks(HSURF hsurf) {
    SurfaceRecord* s = findSurface(hsurf);
    return s ? s->hooks : 0;
}

EngineObjectCounts engineObjectCounts() {
    const Registry& r = registry();
    return EngineObjectCounts{r.devices.size(), r.surfaces.size(), r.palettes.size(), r.surfacesFreedWithDevice};
}

}  // namespace hostgdi

using namespace hostgdi;

// ---- The services a driver imports ------------------------------------------

extern "C" {

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || !validFormat(iFormatCompat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::uintptr_t k = registry().newHandle();
    auto record = std::make_unique<SurfaceRecord>();
    record->so.dhsurf = dhsurf;
    record->so.hsurf = handle<HSURF>(k);
    record->so.sizlBitmap = sizl;
    record->so.iBitmapFormat = iFormatCompat;
    // No bits are set up for a device surface, and its hdev stays null until EngAssociateSurface.
    record->so.iType = STYPE_DEVICE;
    registry().surfaces[k] = std::move(record);
    return handle<HSURF>(k);
}

HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    const int bits = formatBits(iFormat);
    // Scan lines are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, giving 271 /
    // 32 = 8 words or 32 bytes. The 64-bit arithmetic keeps a wide bitmap from overflowing before
    // the size check.
    const std::int64_t minimum = (static_cast<std::int64_t>(sizl.cx) * bits + 31) / 32 * 4;
    if (sizl.cx <= 0 || sizl.cy <= 0 || bits == 0 || (lWidth != 0 && lWidth < minimum) ||
        minimum * sizl.cy > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // lWidth is a stride in bytes, and zero asks for the smallest one.
    const LONG stride = lWidth ? lWidth : static_cast<LONG>(minimum);
    SurfaceRecord* record = &newBitmapRecord(sizl, iFormat);
    SURFOBJ& so = record->so;
    so.fjBitmap = static_cast<USHORT>(fl & BMF_TOPDOWN);
    so.cjBits = static_cast<ULONG>(static_cast<std::int64_t>(stride) * sizl.cy);
    // Without a buffer from the caller the record allocates zeroed bits and frees them with
    // itself. A caller's buffer is only pointed to and must outlive the surface.
    if (!pvBits) {
        record->ownBits.assign(so.cjBits, 0);
        pvBits = record->ownBits.data();
    }
    so.pvBits = pvBits;
    // Bottom-up bitmaps keep their first scan line last in memory.
    const bool topDown = (fl & BMF_TOPDOWN) != 0;
    // With a stride of 32 and 4 lines, a bottom-up bitmap starts at byte 96 and steps by -32, so
    // pvScan0 + y * lDelta reaches line y either way.
    so.pvScan0 = static_cast<unsigned char*>(pvBits) + (topDown ? 0 : static_cast<std::ptrdiff_t>(stride) * (sizl.cy - 1));
    so.lDelta = topDown ? stride : -stride;
    // The bitmap handle has the surface handle's value, so after a cast the surface services
    // accept it.
    return reinterpret_cast<HBITMAP>(so.hsurf);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    SurfaceRecord* s = findSurface(hsurf);
    auto device = registry().devices.find(key(hdev));
    if (!s || device == registry().devices.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This link is what makes deleteEngineDevice() free the surface. Associating again replaces
    // the device and the hooks.
    s->so.hdev = hdev;
    s->so.dhpdev = device->second.dhpdev;
    s->hooks = flHooks;
    return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
    if (!registry().surfaces.erase(key(hsurf))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
    SurfaceRecord* s = findSurface(hsurf);
    if (!s) return nullptr;
    ++s->locks;
    return &s->so;
}

void EngUnlockSurface(SURFOBJ* pso) {
    if (!pso) return;
    // Only the record's own SURFOBJ counts, not a copy carrying the same handle, and the count
    // never falls below zero.
    if (SurfaceRecord* s = findSurface(pso->hsurf); s && &s->so == pso && s->locks > 0) --s->locks;
}

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
    PaletteRecord p;
    p.mode = iMode;
    switch (iMode) {
        case PAL_INDEXED:
            if (cColors == 0 || !pulColors) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            // The colours are copied, so the caller may free its array after the call.
            p.colors.assign(pulColors, pulColors + cColors);
            break;
        case PAL_BITFIELDS:
            if (!flRed || !flGreen || !flBlue) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            // Stored in the order red, green, blue. cColors and pulColors are ignored in this
            // mode.
            p.colors = {flRed, flGreen, flBlue};
            break;
        case PAL_RGB:
        case PAL_BGR:
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
    // The handle is taken only after the mode's checks have passed, so a refused palette leaves
    // nothing in the registry.
    const std::uintptr_t k = registry().newHandle();
    registry().palettes[k] = std::move(p);
    return handle<HPALETTE>(k);
}

BOOL EngDeletePalette(HPALETTE hpal) {
    if (!registry().palettes.erase(key(hpal))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

__attribute__((visibility("default"))) void SetLastError(DWORD error) { lastError = error; }

__attribute__((visibility("default"))) DWORD GetLastError() { return lastError; }

}  // extern "C"
