// The private escapes of the user-interface driver, the failure reason of
// the last job and where it kept its pages, the checks of JPEG and PNG sources, and the support query.
#include "common/driver_devmode.h"
#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "gfxdriver/driver_device.h"
#include "gfxdriver/picture_support.h"
#include "platform/entry_guard.h"
#include "platform/fixed_string.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

using velmocommon::DriverDevmode;
using velmocommon::ESC_GET_SETTINGS;
using velmocommon::ESC_GET_ARCHIVE_NOTES;
using velmocommon::ESC_GET_FAILURE_REASON;
using velmocommon::ESC_GET_KEPT_PAGES;
using velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS;
using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::PoolEntry;
using velmocommon::kAppendModeSize;
using velmocommon::kDocInfoBlockSize;
using velmocommon::kOutputPathSize;
using velmocommon::kOutputPathUnits;
using velmocommon::setPoolString;

namespace korvipdf {

// Incoming blocks are checked against the constant but read at the struct's offsets, so the two
// must describe the same layout.
static_assert(sizeof(DocInfoBlock) == kDocInfoBlockSize);

namespace {

// A null buffer is answered with 1 and nothing is copied. Otherwise the whole record must fit; a
// shorter buffer gets 0 and stays untouched, and a longer one keeps its remaining bytes.
ULONG getSettings(const DriverDevice& device, ULONG cjOut, PVOID pvOut) {
    if (!pvOut) return 1;
    if (cjOut < sizeof(DriverDevmode)) return 0;
    std::memcpy(pvOut, device.settings, sizeof(DriverDevmode));
    return 1;
}

// The block is kept whole, as the engine takes it; every field is read
// within its slot, terminated or not.
ULONG setDocInfo(DriverDevice& device, ULONG cjIn, const void* pvIn) {
    if (!pvIn || cjIn != kDocInfoBlockSize) return 0;
    std::memcpy(&device.documentInfo, pvIn, sizeof device.documentInfo);
    return 1;
}

// Takes a block of exactly the agreed size and writes to the live record without a working copy,
// as no second string follows that could fail. The pool's refusal is reported as 0.
ULONG setOutputPath(DriverDevice& device, ULONG cjIn, const void* pvIn) {
    if (!pvIn || cjIn != kOutputPathSize) return 0;
    const WString path = velmo::readSlotBytes<WString>(static_cast<const unsigned char*>(pvIn), kOutputPathUnits);
    return setPoolString(device.settings->settings, PoolEntry::DestinationPath, path) ? 1 : 0;
}

// Changes the device's own copy of the settings, so the choice lasts as long as this device and
// does not reach other device contexts.
ULONG setAppendMode(DriverDevice& device, ULONG cjIn, const void* pvIn) {
    if (!pvIn || cjIn != kAppendModeSize) return 0;
    device.settings->settings.existingFileAction = *static_cast<const std::uint8_t*>(pvIn);
    return 1;
}

// UTF-8 text as far as it fits (with `wholeLines`, as far as whole lines
// fit), always terminated.
ULONG writeText(const std::string& text, bool wholeLines, ULONG cjOut, PVOID pvOut) {
    if (!pvOut) return 1;
    if (cjOut == 0) return 0;
    std::size_t n = std::min<std::size_t>(text.size(), cjOut - 1);
    if (wholeLines && n < text.size()) {
        const std::size_t end = text.rfind('\n', cjOut - 2);
        n = end == std::string::npos ? 0 : end + 1;
    }
    std::memcpy(pvOut, text.data(), n);
    static_cast<char*>(pvOut)[n] = '\0';
    return 1;
}

// The path whole and terminated; none at all when the buffer cannot hold it.
ULONG getKeptPages(const DriverDevice& device, ULONG cjOut, PVOID pvOut) {
    if (!pvOut) return 1;
    const WString& kept = device.jobFile.keptPages;
    if (cjOut / sizeof(WCHAR) <= kept.size()) return 0;
    std::memcpy(pvOut, kept.data(), kept.size() * sizeof(WCHAR));
    static_cast<WCHAR*>(pvOut)[kept.size()] = 0;
    return 1;
}

// The entries that fit whole, and the empty string that ends the list.
ULONG getLeftOutAttachments(const DriverDevice& device, ULONG cjOut, PVOID pvOut) {
    if (!pvOut) return 1;
    const std::size_t units = cjOut / sizeof(char16_t);
    if (units == 0) return 0;
    const std::u16string& list = device.leftOutAttachments;
    std::size_t fits = 0;
    while (fits < list.size()) {
        const std::size_t end = list.find(u'\0', fits);
        if (end == std::u16string::npos || end + 1 >= units) break;
        fits = end + 1;
    }
    std::memcpy(pvOut, list.data(), fits * sizeof(char16_t));
    static_cast<char16_t*>(pvOut)[fits] = 0;
    return 1;
}

}  // namespace

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return velmo::guardEntry<ULONG>(0, [&]() -> ULONG {
        ULONG answer = 0;
        if (pictureEscape(iEsc, cjIn, pvIn, cjOut, pvOut, answer)) return answer;
        DriverDevice* device = deviceOf(pso);
        if (!device || !device->settings) return 0;
        switch (iEsc) {
            case ESC_GET_SETTINGS:
                return getSettings(*device, cjOut, pvOut);
            case ESC_SET_DOCINFO:
                return setDocInfo(*device, cjIn, pvIn);
            case ESC_SET_OUTPUT_PATH:
                return setOutputPath(*device, cjIn, pvIn);
            case ESC_SET_APPEND_MODE:
                return setAppendMode(*device, cjIn, pvIn);
            case ESC_GET_FAILURE_REASON:
                return writeText(device->failureReason, false, cjOut, pvOut);
            case ESC_GET_LEFT_OUT_ATTACHMENTS:
                return getLeftOutAttachments(*device, cjOut, pvOut);
            case ESC_GET_ARCHIVE_NOTES:
                return writeText(device->archiveNotes, true, cjOut, pvOut);
            case ESC_GET_KEPT_PAGES:
                return getKeptPages(*device, cjOut, pvOut);
            default:
                return 0;
        }
    });
}

// Draws nothing and needs no device; it only answers whether an escape is supported, and any other
// request gets 0.
ULONG APIENTRY DrvDrawEscape(SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
    return velmo::guardEntry<ULONG>(0, [&]() -> ULONG {
        if (iEsc != QUERYESCSUPPORT || !pvIn || cjIn < sizeof(std::uint16_t)) return 0;
        std::uint16_t queried;
        // Copied rather than read through a cast pointer, since pvIn carries no promise of
        // alignment. Only the first two bytes count, even when cjIn is larger.
        std::memcpy(&queried, pvIn, sizeof queried);
        return queried == QUERYESCSUPPORT || queried == ENCAPSULATED_POSTSCRIPT ? 1 : 0;
    });
}

}  // extern "C"
