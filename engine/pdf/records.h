/*
 * The fixed records of the file level that cross the engine's boundary: the
 * document information block and the security record. C, so that the public
 * header and callers in C can use them; the engine's internals include this
 * header rather than korvicore.h.
 */
#ifndef KORVI_PDF_RECORDS_H
#define KORVI_PDF_RECORDS_H

#include <stdint.h>

#ifdef _WIN32
#include <wchar.h>
#define KORVIAPI __stdcall
typedef wchar_t KORVI_WCHAR;
#else
#ifndef __cplusplus
#include <uchar.h>
#endif
#define KORVIAPI
typedef char16_t KORVI_WCHAR;
#endif


/* Document information and the output path: NUL-terminated UTF-16 strings at
 * fixed offsets, 1936 bytes in all. */
typedef struct DocInfoBlock {
    KORVI_WCHAR title[128];     /* offset 0 */
    KORVI_WCHAR subject[128];   /* offset 256 */
    KORVI_WCHAR author[64];     /* offset 512 */
    KORVI_WCHAR keywords[260];  /* offset 640 */
    KORVI_WCHAR creator[64];    /* offset 1160 */
    KORVI_WCHAR producer[64];   /* offset 1288 */
    KORVI_WCHAR writePath[260]; /* offset 1416: the PDF file to create */
} DocInfoBlock;

/* Passwords and permissions, 88 bytes, as they lie in the printer settings. */
typedef struct SecurityRecord {
    int32_t useUserPassword;
    char userPassword[36];      /* 8-bit text, NUL-terminated */
    int32_t useOwnerPassword;
    char ownerPassword[33];
    uint8_t printPermission;    /* 0 none, 1 low resolution, 2 high resolution */
    uint8_t changePermission;   /* 0 none ... 4 any except extracting pages */
    uint8_t encryptionMethod;   /* 0 AES-256 (revision 6), 1 RC4 128-bit (revision 3) */
    int32_t allowCopy;
    int32_t allowAccessibility;
} SecurityRecord;

#endif /* KORVI_PDF_RECORDS_H */
