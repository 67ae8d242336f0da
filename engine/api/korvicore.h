/*
 * korvicore: the PDF engine's exported interface.
 *
 * One engine handle writes one PDF file. Every function takes the handle
 * first, does nothing for a null handle and reports failure only by a 0 or
 * null result. Lengths are PDF points measured from the top-left corner of
 * the page with y downward; colours are COLORREF values (red in the low byte).
 * Usable from C and C++.
 *
 * Some names (ReleaseDC) are also Windows user32 functions: a translation
 * unit that includes this header must not include <windows.h>.
 */
#ifndef KORVICORE_H
#define KORVICORE_H

#include "engine/image/image_records.h"
#include "engine/page/page_records.h"
#include "engine/pdf/records.h"
#include "engine/text/text_records.h"

#if defined(KORVICORE_BUILD) && !defined(_WIN32)
#define KORVI_EXPORT __attribute__((visibility("default")))
#else
#define KORVI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The object behind a handle (PdfEngine) is private to the engine. */
typedef struct PdfEngine* KORVI_HANDLE;

/* Answers whether an object lies in an object stream (nonzero result) and
 * where; sets *notHandled to leave the question to the engine. */
typedef unsigned char(KORVIAPI* KorviObjectLocator)(void* data, int32_t objectNumber, int32_t* objectStreamNumber,
                                                    int32_t* index, int32_t* notHandled);

/* ---- Lifecycle ---------------------------------------------------------- */

/* Creates the file at info->writePath and writes its header (and with
 * fullDocument the information dictionary); null when it cannot. */
KORVI_EXPORT KORVI_HANDLE KORVIAPI InitializePDFFile(const DocInfoBlock* info, int32_t fullDocument,
                                                     int32_t versionMinor, int32_t streamTag, int32_t colorMode,
                                                     int32_t renderingIntent, const char* rgbProfileName,
                                                     const char* cmykProfileName, const SecurityRecord* security,
                                                     int32_t useObjectStreams);
/* Finishes and closes the file and frees the handle. */
KORVI_EXPORT void KORVIAPI FreePaintHandler(KORVI_HANDLE handle);
/* The same, and tells whether the file is complete: 1 when every byte reached
 * the file and it was closed, 0 when any write failed (the file is damaged). */
KORVI_EXPORT int32_t KORVIAPI FreePaintHandlerEx(KORVI_HANDLE handle);
/* The same, and when the result is 0 copies why the document failed into
 * reason (at most capacity bytes with the NUL; a short English text). */
KORVI_EXPORT int32_t KORVIAPI KorviFinishDocument(KORVI_HANDLE handle, char* reason, int32_t capacity);
/* 1 when the open document has failed, with why copied into reason as above;
 * 0 (reason empty) while it has not. */
KORVI_EXPORT int32_t KORVIAPI KorviFailureReason(KORVI_HANDLE handle, char* reason, int32_t capacity);

/* Makes the document claim PDF/A-1b, -2b or -3b (level 1, 2 or 3): XMP
 * metadata, an output intent, every font embedded, and at level 3 the
 * attachments as associated files (levels 1 and 2 leave them out, level 1
 * writes JPEG 2000 images as JPEG). Called after InitializePDFFile and before
 * the first page. 1 when the file will claim the level; 0 when it cannot,
 * with why copied into reason as above (a password protects it, level 1 with
 * object streams or a header past PDF 1.4, ...): the file then claims none. */
KORVI_EXPORT int32_t KORVIAPI KorviClaimArchiveLevel(KORVI_HANDLE handle, int32_t level, char* reason,
                                                     int32_t capacity);

/* ---- Pages -------------------------------------------------------------- */

/* Starts a page of width by height points and opens its content stream. */
KORVI_EXPORT int32_t KORVIAPI BeginNewPage(KORVI_HANDLE handle, double width, double height);
/* Ends the page (one "Q" for a save level left open); 0 once the file has failed. */
KORVI_EXPORT int32_t KORVIAPI FinalizeEx(KORVI_HANDLE handle);

/* ---- Path construction -------------------------------------------------- */

/* "m": starts a subpath. */
KORVI_EXPORT void KORVIAPI GDICommEx(KORVI_HANDLE handle, double x, double y);
/* "l": a line. */
KORVI_EXPORT void KORVIAPI GDIFuncEx(KORVI_HANDLE handle, double x, double y);
/* "c": a cubic Bezier curve. */
KORVI_EXPORT void KORVIAPI GDICommand(KORVI_HANDLE handle, double x1, double y1, double x2, double y2, double x3,
                                      double y3);
/* "re": a rectangle from its top-left corner. */
KORVI_EXPORT void KORVIAPI StartRepaint(KORVI_HANDLE handle, double x, double y, double width, double height);
/* "h": closes the subpath. */
KORVI_EXPORT void KORVIAPI ConvertGDIEx(KORVI_HANDLE handle);

/* ---- Painting and clipping ---------------------------------------------- */

/* Fills the path: "f" for fill mode 2 (winding), else "f*". */
KORVI_EXPORT void KORVIAPI SetPath(KORVI_HANDLE handle, int32_t fillMode);
/* Fills and strokes the path: "B" for fill mode 2, else "B*". */
KORVI_EXPORT void KORVIAPI PaintWorkingArea(KORVI_HANDLE handle, int32_t fillMode);
/* Strokes the path: "S". */
KORVI_EXPORT void KORVIAPI DropColor(KORVI_HANDLE handle);
/* Ends the path without painting it: "n". */
KORVI_EXPORT void KORVIAPI ReleaseResourceEx(KORVI_HANDLE handle);
/* Clips to the path: "W n" when winding is nonzero, else "W* n". */
KORVI_EXPORT void KORVIAPI EndDraw(KORVI_HANDLE handle, int32_t winding);

/* ---- Graphics state ----------------------------------------------------- */

/* "q": saves the graphics state. */
KORVI_EXPORT void KORVIAPI DrawSave(KORVI_HANDLE handle);
/* "Q": restores it. */
KORVI_EXPORT void KORVIAPI EndRepaint(KORVI_HANDLE handle);
/* The line join, cap, miter limit, width and dash of the strokes that follow. */
KORVI_EXPORT void KORVIAPI FinalizeConvert(KORVI_HANDLE handle, const LineStyle* style);
/* "cm" with the six numbers as given. */
KORVI_EXPORT void KORVIAPI ResetGDI(KORVI_HANDLE handle, const PdfMatrix* matrix);
/* Sets the fill colour in the document's colour mode ("rg" in device RGB). */
KORVI_EXPORT void KORVIAPI EndPaintDraw(KORVI_HANDLE handle, uint32_t colour);
/* Sets the stroke colour in the document's colour mode ("RG" in device RGB). */
KORVI_EXPORT void KORVIAPI GetInMemBuffer(KORVI_HANDLE handle, uint32_t colour);
/* Arms the colour that brush patterns leave transparent; returns the handle. */
KORVI_EXPORT KORVI_HANDLE KORVIAPI ReleaseHandler(KORVI_HANDLE handle, uint32_t colour);
/* Disarms it; returns the handle. */
KORVI_EXPORT KORVI_HANDLE KORVIAPI ReleasePaint(KORVI_HANDLE handle);

/* Fills with a brush: the tile (the request, its palette, then its rows
 * padded to 32 bits, top row first) becomes a tiling pattern and the fill
 * colour of the page; masked in the colour armed by ReleaseHandler. */
KORVI_EXPORT void KORVIAPI TransferGDIToPDF(KORVI_HANDLE handle, const ImageRequest* request);
/* The pattern cell of the brush tiles that follow: one tile covers width by
 * height points, its top-left corner at (originX, originY) in the page's
 * y-downward points, so tiles keep their size in pixels of the device and
 * line up with the brush origin. Until it is set (or with a size that is not
 * positive) a tile fills the fixed unit cell. */
KORVI_EXPORT void KORVIAPI SetPatternCell(KORVI_HANDLE handle, double width, double height, double originX,
                                          double originY);

/* ---- Colour profiles (for the settings dialog) -------------------------- */

/* Called once per profile with the caller's context and the profile's
 * description (8-bit text). */
typedef void(KORVIAPI* KorviProfileCallback)(uint32_t context, const char* description);
/* Copies the description of the screen's colour profile (at most 127
 * characters and a NUL) into out: 1, or 0 (out unchanged) when the screen has
 * no readable profile. */
KORVI_EXPORT int32_t KORVIAPI SetICCProfileDir(char* out);
/* Reports the RGB profiles (never the screen's own) and the CMYK profiles of
 * the colour folder by description: 1, or 0 without reporting anything when
 * the screen profile's description cannot be obtained. */
KORVI_EXPORT int32_t KORVIAPI AddColorProfile(KorviProfileCallback rgbCallback, KorviProfileCallback cmykCallback,
                                              uint32_t context);

/* ---- Folder chooser (for the settings dialog) ---------------------------- */

/* Shows the system's folder browser owned by the window `owner`; 1 with the
 * chosen folder's path in `path` (room for 260 characters), 0 when the user
 * cancels. */
KORVI_EXPORT int32_t KORVIAPI OpenFolderEx(void* owner, KORVI_WCHAR* path);

/* ---- Text ------------------------------------------------------------- */

/* Selects (creating when new) the font of the next runs and lists it on the
 * page; a font keeps the embed and subset options of its first selection.
 * 0 for a null request. */
KORVI_EXPORT int32_t KORVIAPI GInterpret(KORVI_HANDLE handle, const FontRequest* request, int32_t embed,
                                         int32_t subset, int32_t subsetThresholdPercent);
/* One text object of `count` glyphs with the current font, after the run's
 * transform as "cm": the caller's "q" ... "Q" around the run ends it. Each
 * entry's y is replaced in place by the page height minus y. */
KORVI_EXPORT int32_t KORVIAPI TransferEx(KORVI_HANDLE handle, const TextTransform* transform,
                                         GlyphPlacement* entries, int32_t count, int32_t outline);
/* The current font is embedded from a copy of these font-file bytes. */
KORVI_EXPORT void KORVIAPI EmbedAllTypeFont(KORVI_HANDLE handle, const void* fontData, uint32_t size,
                                            int32_t faceIndex);
/* The offset of a table in a font file in memory (0 when the face or the
 * table is missing) and its length. `tag` holds the four tag bytes in file
 * order. The file's size is not known here: the caller vouches for the
 * table directory being inside its buffer. */
KORVI_EXPORT uint32_t KORVIAPI ColorWorkSpace(const void* fontFile, int32_t faceIndex, uint32_t tag,
                                              uint32_t* outLength);

/* ---- Attachments -------------------------------------------------------- */

/* Paths of files to embed: NUL-terminated UTF-16 strings ended by an empty one. */
KORVI_EXPORT void KORVIAPI TransferImage(KORVI_HANDLE handle, const KORVI_WCHAR* paths);
/* The files TransferImage named that are not attached, as NUL-terminated
 * UTF-16 strings ended by an empty one: each is one unit that says why ('1'
 * no such file, '2' not a regular file, '3' it cannot be opened, '4' 2 GiB or
 * more) followed by the path. Entries past capacity units are left off
 * whole. Returns how many files are left out, listed or not. */
KORVI_EXPORT int32_t KORVIAPI KorviLeftOutAttachments(KORVI_HANDLE handle, KORVI_WCHAR* list, int32_t capacity);

/* ---- Images ------------------------------------------------------------- */

/* Begins an image: the request (its palette follows it) and the settings of
 * the colour, grey and black-and-white classes; a request flagged
 * KORVI_IMAGE_STENCIL is an image mask in the colour of its first palette
 * entry. 1, or 0 for a null handle or request, a depth other than 1, 2, 4,
 * 8 or 24 bits per pixel, or a stencil of more than 1 bit. Then one
 * CopyWorkingAreaEx per source row from the top, then CloseImages, which
 * keeps the image (or an identical earlier one) and draws it on the current
 * page. */
KORVI_EXPORT int32_t KORVIAPI EndCustomDraw(KORVI_HANDLE handle, const ImageRequest* request,
                                            const ImageClassSettings* color, const ImageClassSettings* gray,
                                            const ImageClassSettings* mono);
/* One source row of the image begun last, from the top. */
KORVI_EXPORT void KORVIAPI CopyWorkingAreaEx(KORVI_HANDLE handle, const unsigned char* row, int32_t length);
/* Keeps the image (or an identical earlier one) and draws it with the placement. */
KORVI_EXPORT void KORVIAPI CloseImages(KORVI_HANDLE handle, const ImagePlacement* placement);
/* Pictures handed over as whole JPEG or PNG files. KorviReadPictureHeader
 * (no handle) reads the picture's own headers: 1 with its size and samples
 * in info when the engine can draw it (a JPEG of baseline or progressive
 * coding in grey, RGB or CMYK; a PNG of sound structure), else 0.
 * KorviDrawPicture draws the request's part of it into the placement (as
 * CloseImages places): a JPEG drawn whole and not resampled is written as
 * its own bytes, anything else is decoded once and written as a bitmap of
 * the class settings would be, a PNG that is not resampled losslessly. 1
 * when drawn; 0 (nothing drawn) for a picture it cannot decode or a part
 * outside it. */
KORVI_EXPORT int32_t KORVIAPI KorviReadPictureHeader(int32_t kind, const unsigned char* data, uint32_t size,
                                                     KorviPictureInfo* info);
KORVI_EXPORT int32_t KORVIAPI KorviDrawPicture(KORVI_HANDLE handle, const KorviPictureRequest* request,
                                               const unsigned char* data, uint32_t size,
                                               const ImageClassSettings* color, const ImageClassSettings* gray,
                                               const ImageClassSettings* mono, const ImagePlacement* placement);
/* Image files, without a handle. GDIPlusRenderingEx writes a one-page PDF of
 * an image file (paths in the system's code page): the page is the image's
 * size at its resolution (96 dpi when it names none) and the image fills it.
 * 1, or 0 when the image cannot be read or the PDF cannot be written; an
 * existing PDF is then left as it was. EnumColorDevice appends to the list
 * one text per file-name extension the image decoders read (".BMP", ...);
 * ReleaseGDIPlusEngine frees those texts and the storage. The list must start
 * empty (all null) or come from these functions. */
KORVI_EXPORT int32_t KORVIAPI GDIPlusRenderingEx(const char* imagePath, const char* pdfPath);
KORVI_EXPORT void KORVIAPI EnumColorDevice(KorviExtensionList* list);
KORVI_EXPORT void KORVIAPI ReleaseGDIPlusEngine(KorviExtensionList* list);

/* ---- Object writer primitives (used by the merge library) --------------- */

/* Starts object `objectNumber`, inside an object stream when allowed. */
KORVI_EXPORT void KORVIAPI GDIPlusHook(KORVI_HANDLE handle, int32_t objectNumber, int32_t allowInObjectStream);
/* Ends the object begun last (not user32's ReleaseDC). */
KORVI_EXPORT void KORVIAPI ReleaseDC(KORVI_HANDLE handle);
/* Object numbers up to highestObjectNumber are the caller's. */
KORVI_EXPORT void KORVIAPI BeginDraw(KORVI_HANDLE handle, int32_t highestObjectNumber);
/* Writes the bytes as they are, through the current filter and encryption. */
KORVI_EXPORT void KORVIAPI FlushDisk(KORVI_HANDLE handle, const void* bytes, int32_t count);
/* Writes a number with at most `decimals` decimals. */
KORVI_EXPORT void KORVIAPI ReadBuffer(KORVI_HANDLE handle, double value, int32_t decimals);
/* The trailer's /Root and /Info object numbers. */
KORVI_EXPORT void KORVIAPI WriteBufferCache(KORVI_HANDLE handle, int32_t rootNumber, int32_t infoNumber);
/* The 32-byte file identifier. */
KORVI_EXPORT void KORVIAPI SetPDFStream(KORVI_HANDLE handle, const unsigned char* id32);
/* Who says which objects lie in which object stream (null: the engine alone). */
KORVI_EXPORT void KORVIAPI InterpretReachInformation(KORVI_HANDLE handle, void* locatorData,
                                                     KorviObjectLocator locator);
/* The cross-reference stream covers at least minimumSize objects. */
KORVI_EXPORT void KORVIAPI GetColor(KORVI_HANDLE handle, int32_t minimumSize);
/* A handle that writes an incremental update of a PDF file to info's write
 * path: the file's `size` bytes first, then what the object-writer
 * primitives write, then a cross-reference section (a stream with
 * useObjectStreams) that lists only those objects and names the file's own,
 * at previousXref, as /Prev. No header, information dictionary or catalog of
 * the engine's own. Null when the file cannot be created. */
KORVI_EXPORT KORVI_HANDLE KORVIAPI KorviUpdatePDFFile(const DocInfoBlock* info, const unsigned char* file,
                                                      uint32_t size, int32_t previousXref, int32_t useObjectStreams);
/* For objects written encrypted already (a merge keeps the existing file's
 * protection): the trailer names the caller's encryption dictionary, object
 * objectNumber. Ignored while the engine encrypts itself. */
KORVI_EXPORT void KORVIAPI KorviNameEncryption(KORVI_HANDLE handle, int32_t objectNumber);
/* Turns encryption on with the file key of the password, owner key and permissions. */
KORVI_EXPORT void KORVIAPI FlushToMem(KORVI_HANDLE handle, const char* userPassword, const unsigned char* ownerKey32,
                                      int32_t permissions, const unsigned char* id);
/* The /U value of the file key into userKey32. */
KORVI_EXPORT void KORVIAPI ICCProfileOperator(KORVI_HANDLE handle, int32_t unused1, int32_t unused2, int32_t unused3,
                                              const unsigned char* id, unsigned char* userKey32);
/* The /O value of the two passwords into ownerKey32. */
KORVI_EXPORT void KORVIAPI ICCTransferFunction(KORVI_HANDLE handle, const char* ownerPassword,
                                               const char* userPassword, unsigned char* ownerKey32);

#ifdef __cplusplus
}
#endif

#endif /* KORVICORE_H */
