/*
 * Windows smoke program: drives korvicore.dll through its public C header as
 * the graphics driver does, and writes encrypted one-page PDFs with a drawing
 * and one attachment. The host checks the files with qpdf.
 *
 *   smoke ATTACHMENT OUTPUT_CLASSIC OUTPUT_OBJECT_STREAMS
 *
 * The first output uses a classic cross-reference table, the second object
 * streams and a cross-reference stream. Passwords: user "smoke-user", owner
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
