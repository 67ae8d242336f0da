/*
 * Windows smoke program: drives korvicore.dll through its public C header as
 * the graphics driver does, and writes encrypted one-page PDFs with a drawing
 * and one attachment. The host checks the files with qpdf.
 *
 *   smoke ATTACHMENT OUTPUT_CLASSIC OUTPUT_OBJECT_STREAMS
 *
 * The first output uses a classic cross-reference table and RC4 128-bit, the
 * second object streams, a cross-reference stream and AES-256 (the method of
 * a record whose byte 79 is 0). Each page also carries one image per
 * filter: none, Flate, JPEG, JPEG 2000, CCITT Group 3 and 4, run-length. Passwords: user "smoke-user", owner
 * "smoke-owner". Exit status 0 when both files were written completely.
 */
#include "engine/api/korvicore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ASCII text into a fixed UTF-16 field; 0 when it does not fit. */
static int copyWide(KORVI_WCHAR* field, size_t capacity, const char* text) {
    size_t n = strlen(text);
    if (n >= capacity) return 0;
    for (size_t k = 0; k < n; ++k) field[k] = (KORVI_WCHAR)(unsigned char)text[k];
    field[n] = 0;
    return 1;
}

static void drawPage(KORVI_HANDLE h) {
    LineStyle line = {1, 1, 10.0, 4.0, 0, NULL, 0.0};

    /* A filled and stroked rectangle. */
    EndPaintDraw(h, 0x00C08040u); /* COLORREF: red in the low byte */
    GetInMemBuffer(h, 0x00000000u);
    FinalizeConvert(h, &line);
    StartRepaint(h, 72.0, 72.0, 300.0, 150.0);
    PaintWorkingArea(h, 2);

    /* A closed triangle, filled with the even-odd rule. */
    EndPaintDraw(h, 0x0000FF00u);
    GDICommEx(h, 100.0, 400.0);
    GDIFuncEx(h, 300.0, 400.0);
    GDIFuncEx(h, 200.0, 250.0);
    ConvertGDIEx(h);
    SetPath(h, 1);

    /* A curve inside a saved state. */
    DrawSave(h);
    GetInMemBuffer(h, 0x000000FFu);
    GDICommEx(h, 72.0, 500.0);
    GDICommand(h, 150.0, 450.0, 300.0, 550.0, 500.0, 500.0);
    DropColor(h);
    EndRepaint(h);
}

/* One image of w x h pixels at `bits` (1 or 24) with the class compression
 * index `compression`, placed in a 60-point square at (left, top). */
static void drawImage(KORVI_HANDLE h, int32_t w, int32_t hgt, int bits, int compression, double left, double top) {
    static unsigned char request[sizeof(ImageRequest) + 2 * sizeof(uint32_t)];
    static unsigned char row[3 * 200];
    ImageRequest r;
    ImageClassSettings settings;
    ImagePlacement place = {60.0, 0.0, 0.0, 60.0, 0.0, 0.0};
    const uint32_t palette[2] = {0x000000u, 0xFFFFFFu};
    int32_t x, y, length = bits == 1 ? (w + 7) / 8 : 3 * w;

    memset(&r, 0, sizeof r);
    r.sourceWidth = r.targetWidth = w;
    r.sourceHeight = r.targetHeight = hgt;
    r.bitsPerPixel = (uint8_t)bits;
    r.paletteCount = bits == 1 ? 2 : 0;
    memcpy(request, &r, sizeof r);
    memcpy(request + sizeof r, palette, sizeof palette);
    memset(&settings, 0, sizeof settings);
    settings.compression = (uint8_t)compression;
    settings.quality = 75;
    EndCustomDraw(h, (const ImageRequest*)request, &settings, &settings, &settings);
    for (y = 0; y < hgt; ++y) {
        memset(row, 0, sizeof row);
        for (x = 0; x < w; ++x) {
            if (bits == 1) {
                if (((x / 10) + (y / 10)) % 2) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
            } else {
                row[3 * x] = (unsigned char)(x * 255 / w);
                row[3 * x + 1] = (unsigned char)(y * 255 / hgt);
                row[3 * x + 2] = (unsigned char)((x + y) % 256);
            }
        }
        CopyWorkingAreaEx(h, row, length);
    }
    place.e = left;
    place.f = top + 60.0;
    CloseImages(h, &place);
}

static void drawImages(KORVI_HANDLE h) {
    static const int colour[] = {0, 1, 2, 3}; /* none, Flate, JPEG, JPEG 2000 */
    static const int mono[] = {1, 2, 3};      /* Group 3, Group 4, run-length */
    int k;
    for (k = 0; k < 4; ++k) drawImage(h, 100 + k, 80, 24, colour[k], 72.0 + 70.0 * k, 600.0);
    for (k = 0; k < 3; ++k) drawImage(h, 90 + k, 70, 1, mono[k], 72.0 + 70.0 * k, 680.0);
}

static int writePdf(const char* outputPath, const char* attachmentPath, int32_t useObjectStreams) {
    static DocInfoBlock info;
    static SecurityRecord security;
    KORVI_WCHAR attachments[300];
    KORVI_HANDLE h;

    memset(&info, 0, sizeof info);
    memset(&security, 0, sizeof security);
    if (!copyWide(info.writePath, sizeof info.writePath / sizeof info.writePath[0], outputPath) ||
        !copyWide(attachments, sizeof attachments / sizeof attachments[0] - 1, attachmentPath)) {
        fprintf(stderr, "smoke: path too long\n");
        return 0;
    }
    attachments[strlen(attachmentPath) + 1] = 0; /* the list ends with an empty string */
    copyWide(info.title, 128, "Smoke test");
    copyWide(info.author, 64, "win32 build");
    copyWide(info.creator, 64, "smoke.c");
    copyWide(info.producer, 64, "korvicore");

    security.useUserPassword = 1;
    strcpy(security.userPassword, "smoke-user");
    security.useOwnerPassword = 1;
    strcpy(security.ownerPassword, "smoke-owner");
    security.printPermission = 2;
    security.encryptionMethod = useObjectStreams ? 0 : 1;
    security.allowAccessibility = 1;

    h = InitializePDFFile(&info, 1, useObjectStreams ? 5 : 4, 1, 0, 0, "", "", &security, useObjectStreams);
    if (h == NULL) {
        fprintf(stderr, "smoke: InitializePDFFile failed for %s\n", outputPath);
        return 0;
    }
    TransferImage(h, attachments);
    if (BeginNewPage(h, 595.0, 842.0) != 1) {
        fprintf(stderr, "smoke: BeginNewPage failed\n");
        FreePaintHandler(h);
        return 0;
    }
    drawPage(h);
    drawImages(h);
    if (FinalizeEx(h) != 1) {
        fprintf(stderr, "smoke: FinalizeEx failed\n");
        FreePaintHandler(h);
        return 0;
    }
    if (FreePaintHandlerEx(h) != 1) {
        fprintf(stderr, "smoke: %s was not written completely\n", outputPath);
        return 0;
    }
    printf("smoke: wrote %s\n", outputPath);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: smoke ATTACHMENT OUTPUT_CLASSIC OUTPUT_OBJECT_STREAMS\n");
        return 2;
    }
    if (!writePdf(argv[2], argv[1], 0) || !writePdf(argv[3], argv[1], 1)) return 1;
    return 0;
}
