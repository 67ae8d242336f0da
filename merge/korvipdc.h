/*
 * korvipdc: the merge library's public C header.
 *
 * MergePDF appends the pages of a newly printed PDF to an existing PDF (or
 * inserts them before its pages). Paths are NUL-terminated UTF-16 strings.
 * Returns 1 when existingPath now holds the merged document; 0 otherwise, and
 * then existingPath is unchanged. newPath is never changed.
 *
 * Usable from C and C++; does not include korvicore.h, so it can sit beside
 * <windows.h>.
 */
#ifndef KORVIPDC_H
#define KORVIPDC_H

#include <stdint.h>

#ifdef _WIN32
#include <wchar.h>
#ifndef KORVIAPI
#define KORVIAPI __stdcall
#endif
typedef wchar_t KORVIPDC_WCHAR;
#else
#ifndef __cplusplus
#include <uchar.h>
#endif
#ifndef KORVIAPI
#define KORVIAPI
#endif
typedef char16_t KORVIPDC_WCHAR;
#endif

#if defined(KORVIPDC_BUILD) && !defined(_WIN32)
#define KORVIPDC_EXPORT __attribute__((visibility("default")))
#else
#define KORVIPDC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

KORVIPDC_EXPORT int32_t KORVIAPI MergePDF(const KORVIPDC_WCHAR* newPath, const KORVIPDC_WCHAR* existingPath,
                                          int32_t insertAtBeginning);

/* The type of MergePDF, for callers that look it up by name. */
typedef int32_t(KORVIAPI* MergePDFProc)(const KORVIPDC_WCHAR*, const KORVIPDC_WCHAR*, int32_t);

#ifdef __cplusplus
}
#endif

#endif /* KORVIPDC_H */
