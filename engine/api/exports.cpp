// The exported functions of korvicore: each checks its handle and forwards to
// the engine's internals inside a guard, so that no exception (memory
// exhaustion included) crosses the library boundary. This file must not see
// <windows.h> (ReleaseDC).
#include "engine/api/korvicore.h"

#include "engine/api/pdf_engine.h"
#include "engine/image/coded_picture.h"
#include "engine/image/pdf_pattern.h"
#include "engine/page/content_operators.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_structure.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/engine_failure.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/standard_security.h"
#include "engine/text/pdf_font.h"
#include "engine/text/sfnt.h"
#include "engine/text/text_showing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using korvi::PageContent;

namespace {

// Runs an export's body. An exception leaves the object being written
// unfinished, so the document is marked incomplete: FinalizeEx and
// FreePaintHandlerEx then report the failure.
template <typename Body>
void guard(KORVI_HANDLE handle, Body&& body) noexcept {
    // Passing null as the handle drops the exception without marking anything. Exports do that
    // when no handle exists yet, when finishing takes the handle away, or when a query should
    // leave the document's state alone.
    try {
        body();
    } catch (...) {
        if (handle) handle->document().markFailed(korvi::exceptionReason());
    }
}

// `failed` also fixes the result type, so callers pass int32_t{0} rather than a bare 0 where the
// body returns int, and the body's value converts to it. An exception gives the caller the same
// value as an ordinary refusal; the difference shows in the document's failure state, when a
// handle was passed.
template <typename Result, typename Body>
Result guard(KORVI_HANDLE handle, Result failed, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // The reason is taken inside the handler, while the exception is still the current one.
        if (handle) handle->document().markFailed(korvi::exceptionReason());
        return failed;
    }
}

// The reason as far as it fits, always terminated; nothing without room.
void copyReason(const std::string& text, char* out, int32_t capacity) {
    // Capacity is tested before the cast below: 0 less 1 would wrap to a huge size, and so would a
    // negative number.
    if (!out || capacity <= 0) return;
    // One byte is held back for the terminator: 20 characters into a capacity of 8 copy 7 and put
    // the NUL at index 7. A capacity of 1 gives just the NUL.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The open page of a handle, or null (null handle, no page).
PageContent* pageOf(KORVI_HANDLE handle) { return handle ? handle->document().page() : nullptr; }

// Runs `draw` on the open page, if any.
template <typename Draw>
void onPage(KORVI_HANDLE handle, Draw&& draw) noexcept {
    // The page is looked up inside the guard on each call. A null handle or a document between
    // pages makes the call do nothing, and that alone does not mark the document failed; an
    // exception from `draw` does.
    guard(handle, [&] {
        if (PageContent* page = pageOf(handle)) draw(*page);
    });
}

}  // namespace

extern "C" {

KORVI_HANDLE KORVIAPI InitializePDFFile(const DocInfoBlock* info, int32_t fullDocument, int32_t versionMinor,
                                        int32_t streamTag, int32_t colorMode, int32_t renderingIntent,
                                        const char* rgbProfileName, const char* cmykProfileName,
                                        const SecurityRecord* security, int32_t useObjectStreams) {
    // There is no document to mark yet, so a failure here shows as a null handle and leaves no
    // reason to ask for.
    return guard(nullptr, KORVI_HANDLE{}, [&] {
        // Absent profile names are turned into empty ones here, so `create` meets no null name.
        korvi::ColorSettings colour{colorMode, renderingIntent, rgbProfileName ? rgbProfileName : "",
                                    cmykProfileName ? cmykProfileName : ""};
        return PdfEngine::create(info, fullDocument, versionMinor, streamTag, std::move(colour), security,
                                 useObjectStreams);
    });
}

KORVI_HANDLE KORVIAPI KorviUpdatePDFFile(const DocInfoBlock* info, const unsigned char* file, uint32_t size,
                                         int32_t previousXref, int32_t useObjectStreams) {
    // Without the old file there is nothing to update. A size of 0 is not refused here and reaches
    // createUpdate as an empty span.
    if (!file) return nullptr;
    return guard(nullptr, KORVI_HANDLE{}, [&] {
        // The span is a view of the caller's bytes, not a copy, so they must stay in place at
        // least until this call returns.
        return PdfEngine::createUpdate(info, std::span<const std::uint8_t>(file, size), previousXref, useObjectStreams);
    });
}

// The handle is gone once finish has run, so the guard must not touch it.
void KORVIAPI FreePaintHandler(KORVI_HANDLE handle) {
    guard(nullptr, [&] { PdfEngine::finish(handle); });
}

// The result is 0 both when finish reports an incomplete file and when it throws. The handle must
// not be used again in either case.
int32_t KORVIAPI FreePaintHandlerEx(KORVI_HANDLE handle) {
    return guard(nullptr, int32_t{0}, [&] { return PdfEngine::finish(handle) ? 1 : 0; });
}

int32_t KORVIAPI KorviFinishDocument(KORVI_HANDLE handle, char* reason, int32_t capacity) {
    // The buffer is emptied first, so a caller that gets 0 because of an exception reads an empty
    // reason and not whatever the buffer held before.
    copyReason({}, reason, capacity);
    return guard(nullptr, int32_t{0}, [&] {
        // The reason is collected in a local string while finish runs, because the document can no
        // longer be asked for it through the handle afterwards.
        std::string why;
        const bool complete = PdfEngine::finish(handle, &why);
        copyReason(why, reason, capacity);
        return complete ? 1 : 0;
    });
}

// Here 1 means that the document has failed, the opposite sense to the finishing exports. A null
// handle gives 0 and an empty reason, the same as a healthy document.
int32_t KORVIAPI KorviFailureReason(KORVI_HANDLE handle, char* reason, int32_t capacity) {
    copyReason({}, reason, capacity);
    if (!handle) return 0;
    // The guard gets no handle, so running out of memory while copying the reason does not itself
    // turn the document into a failed one.
    return guard(nullptr, int32_t{0}, [&] {
        if (!handle->document().failed()) return 0;
        copyReason(handle->document().failureReason(), reason, capacity);
        return 1;
    });
}

int32_t KORVIAPI KorviClaimArchiveLevel(KORVI_HANDLE handle, int32_t level, char* reason, int32_t capacity) {
    copyReason({}, reason, capacity);
    if (!handle) return 0;
    return guard(handle, int32_t{0}, [&] {
        // Levels outside 0 to 3 are all passed on as 255, so -1 and 7 reach claimArchiveLevel as
        // the same value and cannot be taken for a real level by the cast. The answer comes back
        // as text: an empty string is success, anything else says why the claim was refused.
        const std::string why =
            handle->document().claimArchiveLevel(static_cast<korvi::ArchiveLevel>(level >= 0 && level <= 3 ? level : 255));
        copyReason(why, reason, capacity);
        return why.empty() ? 1 : 0;
    });
}

int32_t KORVIAPI BeginNewPage(KORVI_HANDLE handle, double width, double height) {
    if (!handle) return 0;
    return guard(handle, int32_t{0}, [&] {
        // beginPage's result is not looked at: the export answers 1 unless an exception comes out.
        // The sizes are passed on unchecked.
        handle->document().beginPage(width, height);
        return 1;
    });
}

int32_t KORVIAPI FinalizeEx(KORVI_HANDLE handle) {
    if (!handle) return 0;
    return guard(handle, int32_t{0}, [&] { return handle->document().endPage() ? 1 : 0; });
}

void KORVIAPI GDICommEx(KORVI_HANDLE handle, double x, double y) {
    // This and the path, painting and clipping exports after it share one pattern: the arguments
    // go unchanged to the operator in korvi::ops, which gets the open page. They return nothing,
    // so a caller learns of a failure from FinalizeEx, KorviFailureReason or the finishing
    // exports.
    onPage(handle, [&](PageContent& page) { korvi::ops::moveTo(page, x, y); });
}

void KORVIAPI GDIFuncEx(KORVI_HANDLE handle, double x, double y) {
    onPage(handle, [&](PageContent& page) { korvi::ops::lineTo(page, x, y); });
}

void KORVIAPI GDICommand(KORVI_HANDLE handle, double x1, double y1, double x2, double y2, double x3, double y3) {
    onPage(handle, [&](PageContent& page) { korvi::ops::curveTo(page, x1, y1, x2, y2, x3, y3); });
}

void KORVIAPI StartRepaint(KORVI_HANDLE handle, double x, double y, double width, double height) {
    onPage(handle, [&](PageContent& page) { korvi::ops::rectangle(page, x, y, width, height); });
}

void KORVIAPI ConvertGDIEx(KORVI_HANDLE handle) {
    onPage(handle, [&](PageContent& page) { korvi::ops::closePath(page); });
}

void KORVIAPI SetPath(KORVI_HANDLE handle, int32_t fillMode) {
    onPage(handle, [&](PageContent& page) { korvi::ops::fill(page, fillMode); });
}

void KORVIAPI PaintWorkingArea(KORVI_HANDLE handle, int32_t fillMode) {
    onPage(handle, [&](PageContent& page) { korvi::ops::fillAndStroke(page, fillMode); });
}

void KORVIAPI DropColor(KORVI_HANDLE handle) {
    onPage(handle, [&](PageContent& page) { korvi::ops::stroke(page); });
}

void KORVIAPI ReleaseResourceEx(KORVI_HANDLE handle) {
    onPage(handle, [&](PageContent& page) { korvi::ops::endPath(page); });
}

void KORVIAPI EndDraw(KORVI_HANDLE handle, int32_t winding) {
    onPage(handle, [&](PageContent& page) { korvi::ops::clip(page, winding); });
}

void KORVIAPI DrawSave(KORVI_HANDLE handle) {
    onPage(handle, [](PageContent& page) { page.save(); });
}

void KORVIAPI EndRepaint(KORVI_HANDLE handle) {
    onPage(handle, [](PageContent& page) { page.restore(); });
}

void KORVIAPI FinalizeConvert(KORVI_HANDLE handle, const LineStyle* style) {
    // The pointer is tested before the lambda dereferences it; a null style leaves the current
    // line style as it was.
    if (style) onPage(handle, [&](PageContent& page) { korvi::ops::setLineStyle(page, *style); });
}

void KORVIAPI ResetGDI(KORVI_HANDLE handle, const PdfMatrix* matrix) {
    if (matrix) onPage(handle, [&](PageContent& page) { korvi::ops::concatMatrix(page, *matrix); });
}

void KORVIAPI EndPaintDraw(KORVI_HANDLE handle, uint32_t colour) {
    // Using the handle inside the lambda needs no null check, since onPage runs it only when a
    // page was found, which a null handle never has. The document's colour object goes along
    // because the number has to be written in the document's colour mode.
    onPage(handle, [&](PageContent& page) { korvi::ops::setFillColour(page, handle->document().colour(), colour); });
}

void KORVIAPI GetInMemBuffer(KORVI_HANDLE handle, uint32_t colour) {
    onPage(handle,
           [&](PageContent& page) { korvi::ops::setStrokeColour(page, handle->document().colour(), colour); });
}

KORVI_HANDLE KORVIAPI ReleaseHandler(KORVI_HANDLE handle, uint32_t colour) {
    // This only records state on the handle for TransferGDIToPDF to read. It stays armed over
    // later pattern fills until ReleasePaint, and a second call replaces the colour.
    if (handle) {
        handle->patternTransparent = 1;
        handle->transparentColour = colour;
    }
    return handle;
}

KORVI_HANDLE KORVIAPI ReleasePaint(KORVI_HANDLE handle) {
    // Clearing the flag is enough: the colour stays in its field and is still passed to the
    // pattern fill, together with a false flag.
    if (handle) handle->patternTransparent = 0;
    return handle;
}

void KORVIAPI TransferGDIToPDF(KORVI_HANDLE handle, const ImageRequest* request) {
    if (!handle || !request) return;
    guard(handle, [&] {
        // The transparency and the cell are read at the time of this call, so ReleaseHandler and
        // SetPatternCell must come before the fill they are meant for.
        korvi::PdfPattern::fill(handle->document(), *request, handle->patternTransparent != 0,
                                handle->transparentColour, handle->patternCell);
    });
}

void KORVIAPI SetPatternCell(KORVI_HANDLE handle, double width, double height, double originX, double originY) {
    if (!handle) return;
    // Infinity would pass the > 0 tests, so finiteness is checked separately, for the origins as
    // well. An origin may be zero or negative, but a size may not.
    const bool usable = std::isfinite(width) && std::isfinite(height) && std::isfinite(originX) &&
                        std::isfinite(originY) && width > 0 && height > 0;
    // An unusable cell replaces an earlier one with the default instead of leaving it in force. A
    // width and height of 8 at origin 0, 0 are stored with the leading true; a width of 0 stores
    // PatternCell{}, which is also how a caller can drop the cell.
    handle->patternCell = usable ? korvi::PatternCell{true, width, height, originX, originY} : korvi::PatternCell{};
}

int32_t KORVIAPI GInterpret(KORVI_HANDLE handle, const FontRequest* request, int32_t embed, int32_t subset,
                            int32_t subsetThresholdPercent) {
    return guard(handle, int32_t{0}, [&]() -> int32_t {
        if (!handle || !request) return 0;
        // Simulated bold and italic are kept on the handle because TransferEx needs them for each
        // run and is not given the request. Every selection sets both, so one font's simulation
        // does not carry over to the next.
        handle->fontBold = request->simulatedBold ? 1 : 0;
        handle->fontItalic = request->simulatedItalic ? 1 : 0;
        korvi::selectFont(handle->document(), *request,
                          korvi::FontOptions{embed != 0, subset != 0, subsetThresholdPercent});
        return 1;
    });
}

int32_t KORVIAPI TransferEx(KORVI_HANDLE handle, const TextTransform* transform, GlyphPlacement* entries,
                            int32_t count, int32_t outline) {
    return guard(handle, int32_t{0}, [&]() -> int32_t {
        if (!handle) return 0;
        // Having nothing to show counts as success, as does having no page or font below. The
        // result 0 is left for a null handle or an exception.
        if (count <= 0 || !transform || !entries) return 1;
        PageContent* page = pageOf(handle);
        korvi::PdfFont* font = korvi::currentFont(handle->document());
        if (!page || !font) return 1;
        // The caller measures y down from the top of the page, PDF up from the bottom. On a page
        // 842 high, 100 becomes 742. The caller's array is changed in place, so passing it again
        // unrefilled would turn 742 back into 100. The early returns above leave it untouched.
        for (int32_t k = 0; k < count; ++k) entries[k].y = page->height() - entries[k].y;
        // The archive check below does not skip the run: a glyph 0 is reported to the document and
        // the text still goes on to writeTextRun.
        korvi::Document& document = handle->document();
        // PDF/A-2 and -3 show no .notdef glyph: a character the font lacks.
        if (document.archiveLevel() == korvi::ArchiveLevel::A2b || document.archiveLevel() == korvi::ArchiveLevel::A3b)
            for (int32_t k = 0; k < count; ++k)
                if (entries[k].glyph == 0) document.breakArchiveLevel("text shows a character its font has no glyph for");
        // The run's style has two sources: the outline flag comes with this call, bold and italic
        // from the last GInterpret.
        korvi::writeTextRun(page->stream(), *font, *transform, entries, static_cast<std::size_t>(count),
                            korvi::RunStyle{outline != 0, handle->fontBold != 0, handle->fontItalic != 0});
        return 1;
    });
}

void KORVIAPI EmbedAllTypeFont(KORVI_HANDLE handle, const void* fontData, uint32_t size, int32_t faceIndex) {
    guard(handle, [&] {
        if (!handle || !fontData) return;
        // The bytes go to the font selected last, so GInterpret must come first; with no current
        // font they are ignored.
        if (korvi::PdfFont* font = korvi::currentFont(handle->document()))
            font->setFontData(static_cast<const std::uint8_t*>(fontData), size, faceIndex);
    });
}

uint32_t KORVIAPI ColorWorkSpace(const void* fontFile, int32_t faceIndex, uint32_t tag, uint32_t* outLength) {
    // The result 0 stands for a missing table and for an exception alike. No document is involved,
    // so nothing is marked.
    return guard(nullptr, uint32_t{0}, [&]() -> uint32_t {
        unsigned char bytes[4];
        std::memcpy(bytes, &tag, 4);
        // The tag arrives with its characters in memory order and the lookup wants the first one
        // in the highest byte. For "head" the bytes 68 65 61 64 become 0x68656164. Copying the
        // bytes out rather than shifting `tag` gives the same answer whatever the byte order of
        // the machine.
        const std::uint32_t fileTag = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                      (std::uint32_t(bytes[2]) << 8) | bytes[3];
        // Without the file's size every read is bounded only by the address space.
        return korvi::sfnt::lookUpTable(static_cast<const std::uint8_t*>(fontFile), SIZE_MAX / 2, faceIndex, fileTag,
                                  outLength);
    });
}

void KORVIAPI TransferImage(KORVI_HANDLE handle, const KORVI_WCHAR* paths) {
    if (!handle || !paths) return;
    // No length comes with the list, so splitting relies on the empty string at its end; a list
    // without it would be read past its last path.
    guard(handle, [&] { handle->document().structure().addAttachments(korvi::splitMultiString(paths)); });
}

int32_t KORVIAPI KorviLeftOutAttachments(KORVI_HANDLE handle, KORVI_WCHAR* list, int32_t capacity) {
    // An empty list is written first, so the buffer is terminated even when the handle is null,
    // nothing was left out or the first entry does not fit.
    if (list && capacity > 0) list[0] = 0;
    if (!handle) return 0;
    return guard(nullptr, int32_t{0}, [&] {
        const auto& leftOut = handle->document().structure().leftOutAttachments();
        std::size_t at = 0;
        // Each entry is a digit for the problem, the path and a NUL. A path of 5 characters at 0
        // takes indexes 0 to 6 and the list's end goes to 7, so a capacity of 8 just fits. The
        // next entry starts at 7, over that end. The first entry that does not fit stops the
        // copying, even if a later one is shorter.
        for (const korvi::LeftOutAttachment& a : leftOut) {
            // The entry, its terminator and the list's.
            if (!list || at + a.path.size() + 3 > static_cast<std::size_t>(capacity)) break;
            list[at++] = static_cast<KORVI_WCHAR>('0' + static_cast<int>(a.problem));
            for (char16_t c : a.path) list[at++] = static_cast<KORVI_WCHAR>(c);
            list[at++] = 0;
            list[at] = 0;
        }
        // The count covers all files left out, not just those copied, so a caller with a small or
        // null buffer still learns how many there are.
        return static_cast<int32_t>(leftOut.size());
    });
}

int32_t KORVIAPI EndCustomDraw(KORVI_HANDLE handle, const ImageRequest* request, const ImageClassSettings* color,
                              const ImageClassSettings* gray, const ImageClassSettings* mono) {
    if (!handle || !request) return 0;
    return guard(handle, int32_t{0}, [&] {
        // An image begun and not closed is destroyed before the new one is made. The assignment
        // alone would let both exist while `begin` runs.
        handle->image.reset();
        handle->image = korvi::PdfImage::begin(handle->document(), *request, color, gray, mono);
        // When `begin` gives no image the handle holds none, so the rows and the CloseImages that
        // may follow do nothing.
        return handle->image ? 1 : 0;
    });
}

void KORVIAPI CopyWorkingAreaEx(KORVI_HANDLE handle, const unsigned char* row, int32_t length) {
    if (!handle || !row || length <= 0) return;
    guard(handle, [&] {
        if (handle->image) handle->image->addRow(row, static_cast<std::size_t>(length));
    });
}

void KORVIAPI CloseImages(KORVI_HANDLE handle, const ImagePlacement* placement) {
    guard(handle, [&] {
        if (!handle || !handle->image) return;
        // A stencil kept earlier in another colour paints in this one's.
        const std::optional<std::uint32_t> paint =
            handle->image->isStencil() ? std::optional<std::uint32_t>(handle->image->stencilColour()) : std::nullopt;
        // Ownership passes to `close` here, which is why the stencil's colour is read beforehand.
        // What comes back may be an image kept earlier, so its own colour cannot be relied on and
        // `paint` is passed separately.
        korvi::PdfImage* kept = korvi::PdfImage::close(handle->document(), std::move(handle->image));
        PageContent* page = pageOf(handle);
        // The image has been closed by now, whatever happens here: a missing page or placement
        // skips just the drawing.
        if (kept && page && placement) kept->place(*page, *placement, paint);
    });
}

int32_t KORVIAPI KorviReadPictureHeader(int32_t kind, const unsigned char* data, uint32_t size,
                                        KorviPictureInfo* info) {
    if (!data || size == 0 || !info) return 0;
    return guard(nullptr, int32_t{0},
                 [&] { return korvi::readPictureInfo(kind, data, size, *info, nullptr) ? int32_t{1} : int32_t{0}; });
}

int32_t KORVIAPI KorviDrawPicture(KORVI_HANDLE handle, const KorviPictureRequest* request, const unsigned char* data,
                                  uint32_t size, const ImageClassSettings* color, const ImageClassSettings* gray,
                                  const ImageClassSettings* mono, const ImagePlacement* placement) {
    if (!handle || !request || !data || size == 0 || !placement) return 0;
    return guard(handle, int32_t{0}, [&] {
        PageContent* page = pageOf(handle);
        // The page is checked before the image is reset, so a call without an open page leaves a
        // begun image as it was.
        if (!page) return 0;
        handle->image.reset();  // an image begun and never closed would share the picture's name
        const korvi::PictureArea area{request->sourceX,     request->sourceY,      request->sourceWidth,
                                      request->sourceHeight, request->targetWidth, request->targetHeight,
                                      request->downsampleMethod};
        korvi::PdfImage* kept = korvi::keepPicture(handle->document(), request->kind, data, size, area,
                                                   korvi::PictureSettings{color, gray, mono}, nullptr);
        // Unlike CloseImages, this export tells the caller when nothing was drawn: 0 for a picture
        // that could not be kept, 1 once it has been placed.
        if (!kept) return 0;
        kept->place(*page, *placement);
        return 1;
    });
}

void KORVIAPI GDIPlusHook(KORVI_HANDLE handle, int32_t objectNumber, int32_t allowInObjectStream) {
    if (!handle) return;
    // Starts a numbered object that ReleaseDC ends. The bytes and numbers of FlushDisk and
    // ReadBuffer go to the document's stream, so the order of the calls decides where they land.
    guard(handle, [&] { handle->document().writer().beginObject(objectNumber, allowInObjectStream != 0); });
}

void KORVIAPI ReleaseDC(KORVI_HANDLE handle) {
    if (!handle) return;
    guard(handle, [&] { handle->document().writer().endObject(); });
}

void KORVIAPI BeginDraw(KORVI_HANDLE handle, int32_t highestObjectNumber) {
    if (!handle) return;
    guard(handle, [&] { handle->document().writer().reserve(highestObjectNumber); });
}

void KORVIAPI FlushDisk(KORVI_HANDLE handle, const void* bytes, int32_t count) {
    if (!handle || !bytes || count <= 0) return;
    guard(handle, [&] { handle->document().stream().write(bytes, static_cast<std::size_t>(count)); });
}

void KORVIAPI ReadBuffer(KORVI_HANDLE handle, double value, int32_t decimals) {
    if (!handle) return;
    guard(handle, [&] { handle->document().stream().writeReal(value, decimals); });
}

void KORVIAPI WriteBufferCache(KORVI_HANDLE handle, int32_t rootNumber, int32_t infoNumber) {
    if (!handle) return;
    handle->document().structure().setCatalogNumber(rootNumber);
    handle->document().writer().setInfoNumber(infoNumber);
}

void KORVIAPI SetPDFStream(KORVI_HANDLE handle, const unsigned char* id32) {
    if (!handle || !id32) return;
    korvi::FileIdentifier id;
    // The caller passes no length: exactly id.size() bytes are read from the pointer.
    std::copy(id32, id32 + id.size(), id.begin());
    guard(handle, [&] { handle->document().writer().setIdentifier(id); });
}

void KORVIAPI InterpretReachInformation(KORVI_HANDLE handle, void* locatorData, KorviObjectLocator locator) {
    if (!handle) return;
    korvi::DocumentWriter& writer = handle->document().writer();
    // A null locator removes the current one. It has to be caught here, because wrapped in the
    // lambda below it would look like a usable locator and be called.
    if (!locator) {
        writer.setLocator(nullptr);
        return;
    }
    guard(handle, [&] {
        // The lambda holds copies of the two pointers, not of the data behind `locatorData`. The
        // caller must keep that data alive for as long as the writer may ask the locator.
        writer.setLocator([locatorData, locator](int32_t objectNumber, int32_t& objectStream, int32_t& index,
                                                 bool& notHandled) {
            // Starting from 0 means that a locator which never sets the flag counts as having
            // handled the object.
            int32_t declined = 0;
            const bool inStream = locator(locatorData, objectNumber, &objectStream, &index, &declined) != 0;
            notHandled = declined != 0;
            return inStream;
        });
    });
}

void KORVIAPI GetColor(KORVI_HANDLE handle, int32_t minimumSize) {
    if (handle) handle->document().writer().setMinimumSize(minimumSize);
}

void KORVIAPI KorviNameEncryption(KORVI_HANDLE handle, int32_t objectNumber) {
    if (handle) handle->document().writer().setEncryptionNumber(objectNumber);
}

void KORVIAPI FlushToMem(KORVI_HANDLE handle, const char* userPassword, const unsigned char* ownerKey32,
                         int32_t permissions, const unsigned char* id) {
    if (!handle || !ownerKey32 || !id) return;
    korvi::Key32 ownerKey;
    // The file key is computed from the owner key, so ICCTransferFunction has to produce that
    // first. This call then stores the file key in the stream, and ICCProfileOperator reads it
    // from there for the user key.
    std::copy(ownerKey32, ownerKey32 + ownerKey.size(), ownerKey.begin());
    guard(handle, [&] {
        handle->document().stream().setFileKey(
            korvi::computeFileKey(korvi::padPassword(userPassword), ownerKey, permissions, id));
    });
}

void KORVIAPI ICCProfileOperator(KORVI_HANDLE handle, int32_t, int32_t, int32_t, const unsigned char* id,
                                 unsigned char* userKey32) {
    if (!handle || !id || !userKey32) return;
    guard(handle, [&] {
        // Uses the file key that FlushToMem left in the stream, so it must run after that. The
        // three unnamed integers play no part, and the caller's buffer needs room for
        // userKey.size() bytes.
        const korvi::Key32 userKey = korvi::computeUserKey(handle->document().stream().fileKey(), id);
        std::copy(userKey.begin(), userKey.end(), userKey32);
    });
}

void KORVIAPI ICCTransferFunction(KORVI_HANDLE handle, const char* ownerPassword, const char* userPassword,
                                  unsigned char* ownerKey32) {
    if (!handle || !ownerKey32) return;
    guard(handle, [&] {
        // The owner key depends on the two passwords alone; the handle serves to record a failure.
        // The caller's buffer is written after the computation has succeeded, so an exception
        // there leaves it unchanged.
        const korvi::Key32 ownerKey =
            korvi::computeOwnerKey(korvi::padPassword(ownerPassword), korvi::padPassword(userPassword));
        std::copy(ownerKey.begin(), ownerKey.end(), ownerKey32);
    });
}

}  // extern "C"
