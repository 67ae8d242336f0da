/*
 * The largest page the printer is asked for, through korvicore's C interface
 * as the graphics driver drives it: a 600 dpi colour scan of an A3 page
 * (7016 x 9921 pixels, downsampling off) on each of three pages, coded with
 * Flate, JPEG and JPEG 2000. Run in a 32-bit process (under Wine) or with the
 * address space limited, it shows that every image stays within the memory
 * such a process has.
 *
 *   large_page OUTPUT.pdf
 *
 * Exit status 0 when the file was written completely.
 */
#include "engine/api/korvicore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kWidth = 7016, kHeight = 9921 };

/* A3 in points. */
static const double kPageWidth = 841.89, kPageHeight = 1190.55;

/* A scan-like row: smooth colour gradients under a little noise. */
static void fillRow(unsigned char* row, int32_t y, uint32_t* seed) {
    int32_t x;
    for (x = 0; x < kWidth; ++x) {
        int noise, r, g, b;
        *seed = *seed * 1664525u + 1013904223u;
        noise = (int)(*seed >> 28) - 8;
        r = x * 200 / kWidth + 30 + noise;
        g = y * 180 / kHeight + 40 + noise;
        b = ((x + y) / 64) % 2 ? 200 + noise : 60 + noise;
        row[3 * x] = (unsigned char)(r < 0 ? 0 : r > 255 ? 255 : r);
        row[3 * x + 1] = (unsigned char)(g < 0 ? 0 : g > 255 ? 255 : g);
        row[3 * x + 2] = (unsigned char)(b < 0 ? 0 : b > 255 ? 255 : b);
    }
}

/* One page holding the picture coded with the colour compression index
 * `compression` (1 Flate, 2 JPEG, 3 JPEG 2000). */
static int drawPage(KORVI_HANDLE h, int compression, unsigned char* row) {
    ImageRequest request;
    ImageClassSettings settings;
    ImagePlacement place;
    uint32_t seed = 7;
    int32_t y;

    if (BeginNewPage(h, kPageWidth, kPageHeight) != 1) return 0;
    memset(&request, 0, sizeof request);
    request.sourceWidth = request.targetWidth = kWidth;
    request.sourceHeight = request.targetHeight = kHeight;
    request.bitsPerPixel = 24;
    memset(&settings, 0, sizeof settings);
    settings.compression = (uint8_t)compression;
    settings.quality = 80;
    if (EndCustomDraw(h, &request, &settings, &settings, &settings) != 1) return 0;
    for (y = 0; y < kHeight; ++y) {
        fillRow(row, y, &seed);
        CopyWorkingAreaEx(h, row, 3 * kWidth);
    }
    place.a = kPageWidth;
    place.b = place.c = 0.0;
    place.d = kPageHeight;
    place.e = 0.0;
    place.f = kPageHeight;
    CloseImages(h, &place);
    return FinalizeEx(h) == 1;
}

int main(int argc, char** argv) {
    static DocInfoBlock info;
    static unsigned char row[3 * kWidth];
    char reason[256] = "";
    KORVI_HANDLE h;
    size_t n, k;
    int compression;

    if (argc != 2) {
        fprintf(stderr, "usage: large_page OUTPUT.pdf\n");
        return 2;
    }
    memset(&info, 0, sizeof info);
    n = strlen(argv[1]);
    if (n >= sizeof info.writePath / sizeof info.writePath[0]) {
        fprintf(stderr, "large_page: path too long\n");
        return 2;
    }
    for (k = 0; k < n; ++k) info.writePath[k] = (KORVI_WCHAR)(unsigned char)argv[1][k];

    /* PDF 1.5, as JPEG 2000 asks; device RGB. */
    h = InitializePDFFile(&info, 1, 5, 0, 0, 0, "", "", NULL, 0);
    if (h == NULL) {
        fprintf(stderr, "large_page: InitializePDFFile failed for %s\n", argv[1]);
        return 1;
    }
    for (compression = 1; compression <= 3 && drawPage(h, compression, row); ++compression) {
    }
    if (KorviFinishDocument(h, reason, (int32_t)sizeof reason) != 1) {
        fprintf(stderr, "large_page: %s was not written completely (page %d): %s\n", argv[1],
                compression > 3 ? 3 : compression, reason);
        return 1;
    }
    printf("large_page: wrote %s\n", argv[1]);
    return 0;
}
