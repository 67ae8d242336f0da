// The engine's object-writer and encryption exports under names that say what
// they do, for the merge library, which writes whole objects through the
// engine. Inline forwards with the same arguments and results. One export is
// named ReleaseDC: a translation unit that includes this header must not
// include <windows.h>.
#pragma once

#include "engine/api/korvicore.h"

namespace korvi::api {

// A handle writing an incremental update of the file `file` (KorviUpdatePDFFile).
inline KORVI_HANDLE openUpdate(const DocInfoBlock* info, const unsigned char* file, uint32_t size,
                               int32_t previousXref, int32_t useObjectStreams) {
    return KorviUpdatePDFFile(info, file, size, previousXref, useObjectStreams);
}
// Starts object `number`, in an object stream when allowed (GDIPlusHook).
inline void beginObject(KORVI_HANDLE h, int32_t number, int32_t allowInObjectStream) {
    GDIPlusHook(h, number, allowInObjectStream);
}
// Ends the object begun last (ReleaseDC).
inline void endObject(KORVI_HANDLE h) { ReleaseDC(h); }
// Object numbers up to `highest` are taken by the caller (BeginDraw).
inline void reserveObjects(KORVI_HANDLE h, int32_t highest) { BeginDraw(h, highest); }
// Bytes as they are, through the current filter and encryption (FlushDisk).
inline void writeBytes(KORVI_HANDLE h, const void* bytes, int32_t count) { FlushDisk(h, bytes, count); }
// A number with at most `decimals` decimals, by the one number writer (ReadBuffer).
inline void writeNumber(KORVI_HANDLE h, double value, int32_t decimals) { ReadBuffer(h, value, decimals); }
// The trailer's /Root and /Info (WriteBufferCache).
inline void setTrailer(KORVI_HANDLE h, int32_t rootNumber, int32_t infoNumber) {
    WriteBufferCache(h, rootNumber, infoNumber);
}
// The file identifier, 32 bytes (SetPDFStream).
inline void setFileIdentifier(KORVI_HANDLE h, const unsigned char* id32) { SetPDFStream(h, id32); }
// Who says which objects lie in which object stream (InterpretReachInformation).
inline void setObjectLocator(KORVI_HANDLE h, void* data, KorviObjectLocator locator) {
    InterpretReachInformation(h, data, locator);
}
// The cross-reference stream covers at least `size` objects (GetColor).
inline void setMinimumSize(KORVI_HANDLE h, int32_t size) { GetColor(h, size); }
// The trailer names the caller's encryption dictionary (KorviNameEncryption).
inline void nameEncryption(KORVI_HANDLE h, int32_t number) { KorviNameEncryption(h, number); }
// Turns encryption on with the key of these passwords and permissions (FlushToMem).
inline void setFileKey(KORVI_HANDLE h, const char* userPassword, const unsigned char* ownerKey32, int32_t permissions,
                       const unsigned char* id) {
    FlushToMem(h, userPassword, ownerKey32, permissions, id);
}
// The /U value of the file key (ICCProfileOperator).
inline void computeUserKey(KORVI_HANDLE h, const unsigned char* id, unsigned char* userKey32) {
    ICCProfileOperator(h, 0, 0, 0, id, userKey32);
}
// The /O value of the passwords (ICCTransferFunction).
inline void computeOwnerKey(KORVI_HANDLE h, const char* ownerPassword, const char* userPassword,
                            unsigned char* ownerKey32) {
    ICCTransferFunction(h, ownerPassword, userPassword, ownerKey32);
}

}  // namespace korvi::api
