/* The records with which the graphics driver hands a bitmap to the engine:
   the bitmap's description, the settings of one image class, and where the
   image goes on the page. Fixed layouts, read during the call only. */
#ifndef KORVI_IMAGE_RECORDS_H
#define KORVI_IMAGE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Followed directly by paletteCount palette entries (uint32_t, red in the
   low byte, then green, then blue). */
typedef struct ImageRequest {
    int32_t sourceWidth;      /* pixels in each delivered row */
    int32_t sourceHeight;     /* rows that will be delivered */
    int32_t isGray;           /* an 8-bit image whose palette is the identity grey ramp */
    int32_t targetWidth;      /* size as written, after downsampling */
    int32_t targetHeight;
    int32_t downsampleMethod; /* 0 none, 1 average, 2 subsampling, 3 bicubic */
    uint8_t bitsPerPixel;     /* 1, 4, 8 (palette indices) or 24 (red, green, blue) */
    uint8_t padding[3];
    int32_t paletteCount;
} ImageRequest;

typedef struct ImageClassSettings {
    uint8_t method; /* downsampling method, read by the driver */
    uint8_t padding1[3];
    int32_t target;    /* pixels per inch */
    int32_t threshold; /* pixels per inch */
    uint8_t compression;
    uint8_t quality; /* 0 to 100 */
    uint8_t padding2[2];
} ImageClassSettings;

/* The image's unit square goes to [a b c d e f]; f is measured downward from
   the top of the page. */
typedef struct ImagePlacement {
    double a, b, c, d, e, f;
} ImagePlacement;

/* The caller's growable list of file-name extensions (8-bit texts, each a
   block the caller may free with GlobalFree) that the image-file exports fill
   and free: the storage runs from first to end, the texts from first to last. */
typedef struct KorviExtensionList {
    uint32_t unused;
    char** first;
    char** last;
    char** end;
} KorviExtensionList;

#ifdef __cplusplus
}
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(KorviExtensionList) == 16, "four 32-bit words on the 32-bit target");
#endif
static_assert(sizeof(ImageRequest) == 32, "the palette follows at offset 32");
static_assert(offsetof(ImageRequest, bitsPerPixel) == 24 && offsetof(ImageRequest, paletteCount) == 28,
              "ImageRequest layout");
static_assert(sizeof(ImageClassSettings) == 16, "three of these sit in the settings record");
static_assert(offsetof(ImageClassSettings, target) == 4 && offsetof(ImageClassSettings, compression) == 12 &&
                  offsetof(ImageClassSettings, quality) == 13,
              "ImageClassSettings layout");
static_assert(sizeof(ImagePlacement) == 48, "six doubles");
#endif

#endif
