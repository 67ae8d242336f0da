// What the printer can do, as GDI and applications ask for it.
#include "common/driver_devmode.h"
#include "common/paper_table.h"
#include "platform/entry_guard.h"
#include "uidriver/entry_points.h"

#include <cstring>

using velmocommon::PaperSize;
using velmocommon::PaperTable;
using velmocommon::kDriverExtraSize;
using velmocommon::kDriverSpecVersion;
using velmocommon::kDriverVersion;
using velmocommon::kPublicDevmodeSize;
using velmocommon::paperCount;

namespace korvipdu {

namespace {

// All bits set, which a caller reading the result as signed sees as -1. It differs from 0, which
// here is a real answer such as no duplex.
constexpr DWORD kNotSupported = static_cast<DWORD>(-1);
// Slot widths in characters of the name capabilities.
constexpr std::size_t kPaperNameChars = 64;
constexpr std::size_t kBinNameChars = 24;
constexpr WORD kAutoBin = 256;
// Each value is reported for both axes. They are LONG because the caller reads the list as pairs
// of LONGs.
constexpr LONG kResolutions[] = {150, 300, 600, 1200, 2400};

// Output buffers come from applications: write them byte-wise.
template <typename T>
void put(void* output, std::size_t index, T value) {
    // The copy works at any alignment of the buffer. The index counts elements of T, not bytes:
    // index 3 of an 8-byte POINT lands at byte 24.
    std::memcpy(static_cast<std::uint8_t*>(output) + index * sizeof(T), &value, sizeof(T));
}

// `text` in a zero-filled slot of `chars` UTF-16 characters.
void putName(void* output, std::size_t slot, std::size_t chars, const char* text) {
    for (std::size_t i = 0; i < chars; ++i) {
        WCHAR c = 0;
        // The last character stays zero, so a 64-character slot holds at most 63 of text and
        // longer names are cut. Going through unsigned char keeps a byte such as 0xE9 at 0x00E9
        // instead of sign-extending it. A null text leaves the slot all zero.
        if (i + 1 < chars && text && *text) c = static_cast<WCHAR>(static_cast<unsigned char>(*text++));
        put<WCHAR>(output, slot * chars + i, c);
    }
}

// Callers ask twice: first with a null output for the count, then with a buffer for that many
// entries. No buffer size is passed, so nothing here can check it, and both calls must give the
// same count.
DWORD paperCapability(WORD capability, void* output) {
    const std::uint32_t count = paperCount();
    if (!output) return count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PaperSize& p = PaperTable[i];
        switch (capability) {
        case DC_PAPERS:
            put<WORD>(output, i, static_cast<WORD>(p.id));
            break;
        case DC_PAPERSIZE:
            put<POINT>(output, i, POINT{p.width, p.length});
            break;
        case DC_PAPERNAMES:
            putName(output, i, kPaperNameChars, p.name);
            break;
        }
    }
    return count;
}



DWORD deviceCapability(WORD capability, PVOID output) {
    switch (capability) {
    case DC_FIELDS:
        // DM_COPIES and DM_DUPLEX are absent, in step with the answers to DC_COPIES (1) and
        // DC_DUPLEX (0) below. Change them together.
        return DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_DEFAULTSOURCE |
               DM_PRINTQUALITY | DM_COLOR | DM_TTOPTION | DM_FORMNAME;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
        return paperCapability(capability, output);
    case DC_MINEXTENT:
        return 0;
    case DC_MAXEXTENT:
        return kNotSupported;
    case DC_BINS:
        // The single bin here and the single name under DC_BINNAMES match by index, so both lists
        // need the same length and order.
        if (output) put<WORD>(output, 0, kAutoBin);
        return 1;
    case DC_DUPLEX:
        return 0;
    case DC_SIZE:
        return kPublicDevmodeSize;
    case DC_EXTRA:
        return kDriverExtraSize;
    case DC_VERSION:
        return kDriverSpecVersion;
    case DC_DRIVER:
        return kDriverVersion;
    case DC_BINNAMES:
        if (output) putName(output, 0, kBinNameChars, "AUTO");
        return 1;
    case DC_ENUMRESOLUTIONS:
        if (output)
            for (std::size_t i = 0; i < std::size(kResolutions); ++i) {
                // The return value counts pairs, so the buffer needs twice as many LONGs: 600 at i
                // = 2 fills elements 4 and 5.
                put<LONG>(output, 2 * i, kResolutions[i]);
                put<LONG>(output, 2 * i + 1, kResolutions[i]);
            }
        return std::size(kResolutions);
    case DC_FILEDEPENDENCIES:
        // An empty list still gets its terminating zero, so a non-null buffer needs room for one
        // WCHAR.
        if (output) put<WCHAR>(output, 0, 0);
        return 0;
    case DC_TRUETYPE:
        return DCTT_DOWNLOAD | DCTT_SUBDEV;
    case DC_ORIENTATION:
        return 90;
    case DC_COPIES:
        return 1;
    default:
        return kNotSupported;
    }
}

}  // namespace

}  // namespace korvipdu

extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE, PWSTR, WORD capability, PVOID output, PDEVMODEW) {
    return velmo::guardEntry<DWORD>(korvipdu::kNotSupported,
                                    [&] { return korvipdu::deviceCapability(capability, output); });
}

extern "C" BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }
