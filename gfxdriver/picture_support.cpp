/*
 * Maps bitmap formats, escape codes and device support queries to one picture kind, with 0 for
 * anything else, and lets the engine's header reader decide whether the data is acceptable. The
 * escape and the DDI entry share takesPicture, so both give the same verdict on the same bytes.
 */
#include "gfxdriver/picture_support.h"

#include "gfxdriver/engine.h"
#include "platform/entry_guard.h"

#include <cstring>

namespace api = korvi::api;

namespace korvipdf {

namespace {

std::int32_t kindOfCheck(ULONG code) {
    return code == CHECKJPEGFORMAT ? KORVI_PICTURE_JPEG : code == CHECKPNGFORMAT ? KORVI_PICTURE_PNG : 0;
}

}  // namespace

std::int32_t pictureKindOf(ULONG bitmapFormat) {
    return bitmapFormat == BMF_JPEG ? KORVI_PICTURE_JPEG : bitmapFormat == BMF_PNG ? KORVI_PICTURE_PNG : 0;
}

bool takesPicture(std::int32_t kind, const void* data, ULONG size) {
    KorviPictureInfo info{};
    // Null or empty data is refused before the engine sees it; the header details read are
    // discarded.
    return data && size > 0 &&
           api::readPictureHeader(kind, static_cast<const unsigned char*>(data), size, &info) == 1;
}

bool pictureEscape(ULONG code, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut, ULONG& result) {
    if (code == QUERYESCSUPPORT) {
        // The query names its escape in a DWORD (a WORD from 16-bit callers).
        DWORD queried = 0;
        if (!pvIn || cjIn < sizeof(WORD)) return false;
        // With only a WORD copied, the zeroed upper half keeps the code comparable.
        std::memcpy(&queried, pvIn, cjIn >= sizeof queried ? sizeof queried : sizeof(WORD));
        if (!kindOfCheck(queried)) return false;
        result = 1;
        return true;
    }
    const std::int32_t kind = kindOfCheck(code);
    if (!kind) return false;
    // Still true, because the escape was recognised; result 0 reports that it could not answer.
    if (!pvOut || cjOut < sizeof(DWORD)) {
        result = 0;
        return true;
    }
    const DWORD answer = takesPicture(kind, pvIn, cjIn) ? 1 : 0;
    std::memcpy(pvOut, &answer, sizeof answer);
    // Says that the answer was written, even when that answer is 0.
    result = 1;
    return true;
}

}  // namespace korvipdf

using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvQueryDeviceSupport(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG iType, ULONG cjIn, PVOID pvIn, ULONG,
                                    PVOID) {
    return velmo::guardEntry<BOOL>(FALSE, [&]() -> BOOL {
        const std::int32_t kind = iType == QDS_CHECKJPEGFORMAT ? KORVI_PICTURE_JPEG
                                  : iType == QDS_CHECKPNGFORMAT ? KORVI_PICTURE_PNG
                                                                : 0;
        return kind && takesPicture(kind, pvIn, cjIn) ? TRUE : FALSE;
    });
}

}  // extern "C"
