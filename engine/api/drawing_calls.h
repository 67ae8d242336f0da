// The engine's drawing exports under names that say what they do. The
// exported names are kept for the binary interface (and read like something
// else: DropColor strokes, GetInMemBuffer sets the stroke colour); C++ callers
// call these instead. Each is an inline forward with the same arguments and
// result, so the bytes written do not change.
//
// The object-writer and encryption exports the merge uses are in
// writer_calls.h, since one of them is named ReleaseDC.
#pragma once

#include "engine/api/korvicore.h"

namespace korvi::api {

// ---- Lifecycle ------------------------------------------------------------

// Creates the file and writes its header (InitializePDFFile); null on failure.
inline KORVI_HANDLE openDocument(const DocInfoBlock* info, int32_t fullDocument, int32_t versionMinor,
                                 int32_t streamTag, int32_t colorMode, int32_t renderingIntent,
                                 const char* rgbProfileName, const char* cmykProfileName,
                                 const SecurityRecord* security, int32_t useObjectStreams) {
    return InitializePDFFile(info, fullDocument, versionMinor, streamTag, colorMode, renderingIntent, rgbProfileName,
                             cmykProfileName, security, useObjectStreams);
}
// Finishes and closes the file and frees the handle (FreePaintHandler).
inline void closeDocument(KORVI_HANDLE h) { FreePaintHandler(h); }
// The same; 1 when the file is complete, 0 when it is damaged (FreePaintHandlerEx).
inline int32_t finishDocument(KORVI_HANDLE h) { return FreePaintHandlerEx(h); }
// The same, with why the document failed copied into `reason` when the result is 0.
inline int32_t finishDocument(KORVI_HANDLE h, char* reason, int32_t capacity) {
    return KorviFinishDocument(h, reason, capacity);
}
// Why the open document has failed ("" while it has not): 1 when it has (KorviFailureReason).
inline int32_t failureReason(KORVI_HANDLE h, char* reason, int32_t capacity) {
    return KorviFailureReason(h, reason, capacity);
}

// Claims PDF/A level 1, 2 or 3 before the first page: 1, or 0 with why (KorviClaimArchiveLevel).
inline int32_t claimArchiveLevel(KORVI_HANDLE h, int32_t level, char* reason, int32_t capacity) {
    return KorviClaimArchiveLevel(h, level, reason, capacity);
}

// ---- Pages ----------------------------------------------------------------

// Starts a page of width by height points (BeginNewPage).
inline int32_t beginPage(KORVI_HANDLE h, double width, double height) { return BeginNewPage(h, width, height); }
// Ends the page, closing a save level left open (FinalizeEx); 0 once the file has failed.
inline int32_t endPage(KORVI_HANDLE h) { return FinalizeEx(h); }

// ---- Path construction ----------------------------------------------------

// "m" (GDICommEx).
inline void moveTo(KORVI_HANDLE h, double x, double y) { GDICommEx(h, x, y); }
// "l" (GDIFuncEx).
inline void lineTo(KORVI_HANDLE h, double x, double y) { GDIFuncEx(h, x, y); }
// "c" (GDICommand).
inline void curveTo(KORVI_HANDLE h, double x1, double y1, double x2, double y2, double x3, double y3) {
    GDICommand(h, x1, y1, x2, y2, x3, y3);
}
// "re" from the top-left corner (StartRepaint).
inline void rectangle(KORVI_HANDLE h, double x, double y, double width, double height) {
    StartRepaint(h, x, y, width, height);
}
// "h" (ConvertGDIEx).
inline void closeSubpath(KORVI_HANDLE h) { ConvertGDIEx(h); }

// ---- Painting and clipping ------------------------------------------------

// "f" for fill mode 2 (winding), else "f*" (SetPath).
inline void fillPath(KORVI_HANDLE h, int32_t fillMode) { SetPath(h, fillMode); }
// "B" for fill mode 2, else "B*" (PaintWorkingArea).
inline void fillAndStrokePath(KORVI_HANDLE h, int32_t fillMode) { PaintWorkingArea(h, fillMode); }
// "S" (DropColor).
inline void strokePath(KORVI_HANDLE h) { DropColor(h); }
// "n": ends the path without painting it (ReleaseResourceEx).
inline void endPathUnpainted(KORVI_HANDLE h) { ReleaseResourceEx(h); }
// "W n" when winding, else "W* n" (EndDraw).
inline void clipToPath(KORVI_HANDLE h, int32_t winding) { EndDraw(h, winding); }

// ---- Graphics state -------------------------------------------------------

// "q" (DrawSave).
inline void saveState(KORVI_HANDLE h) { DrawSave(h); }
// "Q" (EndRepaint).
inline void restoreState(KORVI_HANDLE h) { EndRepaint(h); }
// Line join, cap, miter limit, width and dash (FinalizeConvert).
inline void setLineStyle(KORVI_HANDLE h, const LineStyle* style) { FinalizeConvert(h, style); }
// "cm" with the six numbers as given (ResetGDI).
inline void concatMatrix(KORVI_HANDLE h, const PdfMatrix* matrix) { ResetGDI(h, matrix); }
// The fill colour in the document's colour mode (EndPaintDraw).
inline void setFillColour(KORVI_HANDLE h, uint32_t colour) { EndPaintDraw(h, colour); }
// The stroke colour in the document's colour mode (GetInMemBuffer).
inline void setStrokeColour(KORVI_HANDLE h, uint32_t colour) { GetInMemBuffer(h, colour); }
// Arms the colour that brush patterns leave transparent (ReleaseHandler).
inline KORVI_HANDLE armTransparentColour(KORVI_HANDLE h, uint32_t colour) { return ReleaseHandler(h, colour); }
// Disarms it (ReleasePaint).
inline KORVI_HANDLE disarmTransparentColour(KORVI_HANDLE h) { return ReleasePaint(h); }
// Makes a brush tile the fill colour as a tiling pattern (TransferGDIToPDF).
inline void fillWithPattern(KORVI_HANDLE h, const ImageRequest* tile) { TransferGDIToPDF(h, tile); }
// The cell of the brush tiles that follow (SetPatternCell).
inline void setPatternCell(KORVI_HANDLE h, double width, double height, double originX, double originY) {
    SetPatternCell(h, width, height, originX, originY);
}

// ---- Colour profiles ------------------------------------------------------

// The description of the screen's profile into out (128 bytes) (SetICCProfileDir).
inline int32_t screenProfileDescription(char* out) { return SetICCProfileDir(out); }
// Reports the colour folder's RGB and CMYK profiles by description (AddColorProfile).
inline int32_t listColourProfiles(KorviProfileCallback rgb, KorviProfileCallback cmyk, uint32_t context) {
    return AddColorProfile(rgb, cmyk, context);
}

// ---- Text -----------------------------------------------------------------

// Selects the font of the next runs (GInterpret).
inline int32_t selectFont(KORVI_HANDLE h, const FontRequest* request, int32_t embed, int32_t subset,
                          int32_t subsetThresholdPercent) {
    return GInterpret(h, request, embed, subset, subsetThresholdPercent);
}
// One text object of the glyphs; flips each entry's y in place (TransferEx).
inline int32_t showGlyphs(KORVI_HANDLE h, const TextTransform* transform, GlyphPlacement* entries, int32_t count,
                          int32_t outline) {
    return TransferEx(h, transform, entries, count, outline);
}
// The current font is embedded from a copy of these bytes (EmbedAllTypeFont).
inline void embedFontFile(KORVI_HANDLE h, const void* fontData, uint32_t size, int32_t faceIndex) {
    EmbedAllTypeFont(h, fontData, size, faceIndex);
}
// The offset and length of a table of a font file whose directory the caller
// has checked; 0 when missing (ColorWorkSpace).
inline uint32_t findFontTable(const void* fontFile, int32_t faceIndex, uint32_t tag, uint32_t* length) {
    return ColorWorkSpace(fontFile, faceIndex, tag, length);
}

// ---- Attachments ----------------------------------------------------------

// The files to attach, a list of strings ended by an empty one (TransferImage).
inline void setAttachments(KORVI_HANDLE h, const KORVI_WCHAR* paths) { TransferImage(h, paths); }
// The files of setAttachments left out, each with why (KorviLeftOutAttachments).
inline int32_t leftOutAttachments(KORVI_HANDLE h, KORVI_WCHAR* list, int32_t capacity) {
    return KorviLeftOutAttachments(h, list, capacity);
}

// ---- Images ---------------------------------------------------------------

// Begins an image (EndCustomDraw).
inline int32_t beginImage(KORVI_HANDLE h, const ImageRequest* request, const ImageClassSettings* colour,
                          const ImageClassSettings* grey, const ImageClassSettings* mono) {
    return EndCustomDraw(h, request, colour, grey, mono);
}
// One source row, from the top (CopyWorkingAreaEx).
inline void addImageRow(KORVI_HANDLE h, const unsigned char* row, int32_t length) { CopyWorkingAreaEx(h, row, length); }
// Keeps the image and draws it on the page (CloseImages).
inline void placeImage(KORVI_HANDLE h, const ImagePlacement* placement) { CloseImages(h, placement); }
// What a coded picture says of itself (KorviReadPictureHeader).
inline int32_t readPictureHeader(int32_t kind, const unsigned char* data, uint32_t size, KorviPictureInfo* info) {
    return KorviReadPictureHeader(kind, data, size, info);
}
// Draws a coded picture, kept as it is where it can be (KorviDrawPicture).
inline int32_t drawPicture(KORVI_HANDLE h, const KorviPictureRequest* request, const unsigned char* data,
                           uint32_t size, const ImageClassSettings* colour, const ImageClassSettings* grey,
                           const ImageClassSettings* mono, const ImagePlacement* placement) {
    return KorviDrawPicture(h, request, data, size, colour, grey, mono, placement);
}

}  // namespace korvi::api
