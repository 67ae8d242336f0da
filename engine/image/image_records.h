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

/* ImageRequest.flags. A stencil is a 1-bit image that paints its pixels of
   index 0 in the colour of palette entry 0 and leaves the page as it is
   under those of index 1 (an image mask). */
enum { KORVI_IMAGE_STENCIL = 1 };
typedef struct ImageRequest {
    int32_t sourceWidth;      /* pixels in each delivered row */
    int32_t sourceHeight;     /* rows that will be delivered */
    int32_t isGray;           /* an 8-bit image whose palette is the identity grey ramp */
    int32_t targetWidth;      /* size as written, after downsampling */
    int32_t targetHeight;
    int32_t downsampleMethod; /* 0 none, 1 average, 2 subsampling, 3 bicubic */
    uint8_t bitsPerPixel;     /* 1, 4, 8 (palette indices) or 24 (red, green, blue) */
    uint8_t flags;            /* KORVI_IMAGE_ flags; 0 for a plain image */
    uint8_t padding[2];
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

/* A picture handed over as a whole coded file: its kind, the part of it
   drawn (in its own pixels) and the size that part is written at, as the
   fields of ImageRequest. */
enum { KORVI_PICTURE_JPEG = 1, KORVI_PICTURE_PNG = 2 };
typedef struct KorviPictureRequest {
    int32_t kind;
    int32_t sourceX;
    int32_t sourceY;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t targetWidth;
    int32_t targetHeight;
    int32_t downsampleMethod;
} KorviPictureRequest;

/* What a coded picture says of itself: its size, and the samples it is
   written with when not resampled (components 1 grey or indices, 3 colour,
   4 CMYK; bits per pixel 1, 2, 4, 8, 24 or 32; whether they are indices). */
typedef struct KorviPictureInfo {
    int32_t width;
    int32_t height;
    int32_t components;
    int32_t bitsPerPixel;
    int32_t indexed;
} KorviPictureInfo;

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
static_assert(offsetof(ImageRequest, bitsPerPixel) == 24 && offsetof(ImageRequest, flags) == 25 &&
                  offsetof(ImageRequest, paletteCount) == 28,
              "ImageRequest layout");
static_assert(sizeof(ImageClassSettings) == 16, "three of these sit in the settings record");
static_assert(offsetof(ImageClassSettings, target) == 4 && offsetof(ImageClassSettings, compression) == 12 &&
                  offsetof(ImageClassSettings, quality) == 13,
              "ImageClassSettings layout");
static_assert(sizeof(ImagePlacement) == 48, "six doubles");
static_assert(sizeof(KorviPictureRequest) == 32 && offsetof(KorviPictureRequest, sourceWidth) == 12 &&
                  offsetof(KorviPictureRequest, downsampleMethod) == 28,
              "KorviPictureRequest layout");
static_assert(sizeof(KorviPictureInfo) == 20 && offsetof(KorviPictureInfo, bitsPerPixel) == 12,
              "KorviPictureInfo layout");
#endif

#endif
