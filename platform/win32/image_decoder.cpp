// Image files through GDI+'s flat interface. GDI+ holds the decoded picture;
// rows are copied out a band at a time with LockBits (bitmaps) or drawn into
// a 24-bit band (metafiles), never read pixel by pixel. What GDI+ tells of a
// picture is passed on: its colour table (black and white, grey and indexed
// pictures stay so), the orientation and ICC profile among its properties,
// and its frames (the pages of a TIFF, the frames of a GIF). It gives other
// pictures as RGB: CMYK comes converted by GDI+ itself, so its profile is
// not passed on, and a 16-bit picture comes cut to 8 bits.
#include "platform/image_decoder.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <objidl.h>
// GDI+'s headers use min and max, which NOMINMAX takes away.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Rows copied out of GDI+ at once.
constexpr std::uint32_t kBandPixels = 1u << 20;
// GDI+'s names of the JPEG format and of a picture's orientation and profile.
constexpr GUID kJpegFormat = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr PROPID kOrientation = 0x0112, kIccProfile = 0x8773;
// GDI+'s property type for unsigned 16-bit values.
constexpr WORD kShort = 3;

// GDI+ started for the life of one decoder (or one list of decoders).
class Session {
public:
    Session() {
        GdiplusStartupInput input;  // version 1, no background thread options
        started_ = GdiplusStartup(&token_, &input, nullptr) == Ok;
    }
    // GDI+ objects must be released before this runs, so a Session has to outlive the images made
    // under it.
    ~Session() {
        if (started_) GdiplusShutdown(token_);
    }
    // A copy would shut GDI+ down a second time with the same token.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

std::string statusText(GpStatus status) {
    switch (status) {
        // GDI+ uses this status for pictures it cannot decode as well as for real lack of memory,
        // so the text names both.
        case OutOfMemory: return "not enough memory, or a format GDI+ cannot decode";
        case FileNotFound: return "no such file";
        case InvalidParameter: return "the file is damaged";
        case UnknownImageFormat: return "not an image file of a format that can be read";
        default: return "GDI+ error " + std::to_string(static_cast<int>(status));
    }
}

// A colour of GDI+'s table (alpha, red, green, blue from the top byte) over
// white, in the frame's palette form (red in the low byte).
std::uint32_t entryOverWhite(ARGB colour) {
    // Swaps red and blue on the way: the opaque entry 0xFF112233 becomes 0x332211.
    const unsigned alpha = colour >> 24;
    return std::uint32_t{overWhite((colour >> 16) & 0xFF, alpha)} |
           std::uint32_t{overWhite((colour >> 8) & 0xFF, alpha)} << 8 | std::uint32_t{overWhite(colour & 0xFF, alpha)} << 16;
}

// Hands out a picture row by row. open() loads the file and describe() fills frame_ for the
// current frame; nextRow() then serves rows from a buffered band and has readBand() refill it when
// it runs out. nextFrame() selects another frame and describes it afresh, so layout, size and
// palette can differ between frames.
class GdiplusDecoder final : public ImageDecoder {
public:
    explicit GdiplusDecoder(Frames frames) : frames_(frames) {}
    ~GdiplusDecoder() override {
        // The destructor's body runs before the members are destroyed, so the image goes while
        // session_ still keeps GDI+ running.
        if (image_) GdipDisposeImage(image_);
    }

    bool open(WStringView path);
    bool nextRow(std::uint8_t* row) override;
    bool nextFrame() override;

private:
    bool describe();
    void readProperties();
    bool readPalette(PixelFormat format);
    bool readBand();
    bool lockBand(GpBitmap* bitmap, std::int32_t top, PixelFormat format);
    bool drawBand();
    void copyRow(const std::uint8_t* source, PixelFormat format, std::uint8_t* out) const;

    Session session_;
    Frames frames_;
    GpImage* image_ = nullptr;
    bool isBitmap_ = true;
    // The format asked of LockBits: the picture's own indexed format once its palette is read,
    // otherwise 32-bit ARGB, to which GDI+ converts.
    PixelFormat lockFormat_ = PixelFormat32bppARGB;
    // Has a meaning only while the layout is BlackAndWhite; readPalette sets it whenever it
    // chooses that layout.
    bool invertBits_ = false;  // a white-then-black two-colour table
    GUID dimension_{};         // of the frames
    UINT frameCount_ = 1;
    UINT frameIndex_ = 0;
    // Rows per full band. pixels_ holds the bandRows_ rows from bandTop_ on, and next_ is the row
    // to hand out next, counted from the top of the frame.
    std::uint32_t band_ = 1;
    std::uint32_t bandTop_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> pixels_;  // the band, in the frame's layout
};

bool GdiplusDecoder::open(WStringView path) {
    if (!session_.started()) {
        error_ = "GDI+ cannot be started";
        return false;
    }
    const WString name(path);
    const GpStatus status = GdipLoadImageFromFile(name.c_str(), &image_);
    if (status != Ok || !image_) {
        error_ = statusText(status);
        return false;
    }
    UINT dimensions = 0;
    if (GdipImageGetFrameDimensionsCount(image_, &dimensions) == Ok && dimensions > 0) {
        std::vector<GUID> list(dimensions);
        if (GdipImageGetFrameDimensionsList(image_, list.data(), dimensions) == Ok) {
            // Frames are counted along the first dimension listed. If any of these queries fails
            // the count is 1, and nextFrame() never uses dimension_.
            dimension_ = list[0];
            if (GdipImageGetFrameCount(image_, &dimension_, &frameCount_) != Ok || frameCount_ == 0) frameCount_ = 1;
        }
    }
    return describe();
}

bool GdiplusDecoder::describe() {
    frame_ = ImageFrame{};
    // With bandRows_ at 0 the first nextRow() finds no buffered row and reads a band of the new
    // frame.
    next_ = bandTop_ = bandRows_ = 0;
    UINT width = 0, height = 0;
    GdipGetImageWidth(image_, &width);
    GdipGetImageHeight(image_, &height);
    // A failed resolution query leaves 0: the caller's fallback applies.
    REAL x = 0, y = 0;
    if (GdipGetImageHorizontalResolution(image_, &x) == Ok) frame_.dpiX = x;
    if (GdipGetImageVerticalResolution(image_, &y) == Ok) frame_.dpiY = y;
    ImageType type = ImageTypeUnknown;
    GdipGetImageType(image_, &type);
    // Whatever GDI+ does not call a bitmap takes the drawing path of drawBand().
    isBitmap_ = type == ImageTypeBitmap;
    frame_.width = width;
    frame_.height = height;
    // Must come before the band size is worked out: that divides by the width and needs a height
    // of at least 1 as its upper limit.
    if (width == 0 || height == 0) {
        error_ = "the image has no pixels";
        return false;
    }
    GUID format{};
    frame_.jpegFile = GdipGetImageRawFormat(image_, &format) == Ok && std::memcmp(&format, &kJpegFormat, sizeof format) == 0;
    frame_.lossless = !frame_.jpegFile;
    readProperties();
    PixelFormat pixels = PixelFormat32bppARGB;
    GdipGetImagePixelFormat(image_, &pixels);
    // The defaults for pictures without a usable colour table; readPalette() replaces them for
    // indexed ones.
    frame_.layout = PixelLayout::Rgb;
    lockFormat_ = PixelFormat32bppARGB;
    if (isBitmap_ && (pixels == PixelFormat1bppIndexed || pixels == PixelFormat4bppIndexed ||
                      pixels == PixelFormat8bppIndexed) && !readPalette(pixels))
        return false;
    // A width of 2480 gives 1048576 / 2480 = 422 rows. A picture wider than 1048576 pixels still
    // gets one row, and a small one is read in a single band.
    band_ = std::clamp<std::uint32_t>(kBandPixels / width, 1, height);
    return true;
}

void GdiplusDecoder::readProperties() {
    UINT size = 0;
    // The size covers the PropertyItem and the value behind it, so a plain vector of one
    // PropertyItem would be too small. GetPropertyItem points item->value into the same storage.
    if (GdipGetPropertyItemSize(image_, kOrientation, &size) == Ok && size >= sizeof(PropertyItem)) {
        std::vector<std::uint8_t> storage(size);
        auto* item = reinterpret_cast<PropertyItem*>(storage.data());
        if (GdipGetPropertyItem(image_, kOrientation, size, item) == Ok && item->type == kShort && item->length >= 2 &&
            item->value) {
            const unsigned value = *static_cast<const WORD*>(item->value);
            // Values outside 1 to 8 are no orientation and leave the frame's default in place.
            if (value >= 1 && value <= 8) frame_.orientation = static_cast<int>(value);
        }
    }
    if (GdipGetPropertyItemSize(image_, kIccProfile, &size) == Ok && size > sizeof(PropertyItem)) {
        std::vector<std::uint8_t> storage(size);
        auto* item = reinterpret_cast<PropertyItem*>(storage.data());
        // The stated length is checked against the room behind the header before that many bytes
        // are copied.
        if (GdipGetPropertyItem(image_, kIccProfile, size, item) == Ok && item->value &&
            item->length <= size - sizeof(PropertyItem)) {
            const auto* bytes = static_cast<const std::uint8_t*>(item->value);
            frame_.iccProfile.assign(bytes, bytes + item->length);
        }
    }
}

// Pictures of a colour table keep it: black and white, grey levels, or the
// table's colours over white.
bool GdiplusDecoder::readPalette(PixelFormat format) {
    INT size = 0;
    // A table that cannot be read is no error: the frame stays Rgb and GDI+ converts the pixels to
    // 32-bit ARGB.
    if (GdipGetImagePaletteSize(image_, &size) != Ok || size < static_cast<INT>(sizeof(ColorPalette))) return true;
    std::vector<std::uint8_t> storage(static_cast<std::size_t>(size));
    auto* palette = reinterpret_cast<ColorPalette*>(storage.data());
    if (GdipGetImagePalette(image_, palette, size) != Ok) return true;
    const UINT count = std::min<UINT>(palette->Count, 256);
    std::vector<std::uint32_t> entries;
    for (UINT k = 0; k < count; ++k) entries.push_back(entryOverWhite(palette->Entries[k]));
    // From here on the pixels are locked as the raw indices of the file, which copyRow() unpacks
    // or copies.
    lockFormat_ = format;
    if (format == PixelFormat1bppIndexed && count == 2 &&
        ((entries[0] == 0 && entries[1] == 0xFFFFFF) || (entries[0] == 0xFFFFFF && entries[1] == 0))) {
        frame_.layout = PixelLayout::BlackAndWhite;
        // In the frame's layout a set bit is white. A table with white first has it the other way
        // round, so copyRow() flips the bits.
        invertBits_ = entries[0] != 0;
        return true;
    }
    bool grey = count == 256;
    // Only the full ramp counts as grey, for instance entry 0x80 being 0x808080: the index is then
    // itself the grey level and no palette is needed. A 16-level grey table stays Indexed.
    for (UINT k = 0; grey && k < count; ++k) grey = entries[k] == k * 0x010101u;
    frame_.layout = grey ? PixelLayout::Grey : PixelLayout::Indexed;
    if (!grey) {
        frame_.palette = entries;
        // Padded to every value an index can take (2, 16 or 256), so that an index beyond the
        // file's table finds black instead of running off the end. A 4-bit picture with 5 colours
        // gets 16 entries.
        frame_.palette.resize(std::size_t{1} << (format == PixelFormat1bppIndexed ? 1 : format == PixelFormat4bppIndexed ? 4 : 8), 0);
    }
    return true;
}

// Turns one row as GDI+ delivers it into the frame's layout: packed bits for BlackAndWhite, one
// byte a pixel for Grey and Indexed, three for Rgb.
void GdiplusDecoder::copyRow(const std::uint8_t* p, PixelFormat format, std::uint8_t* out) const {
    const std::uint32_t width = frame_.width;
    if (frame_.layout == PixelLayout::BlackAndWhite) {
        for (std::size_t k = 0, n = rowBytes(frame_.layout, width); k < n; ++k)
            out[k] = invertBits_ ? static_cast<std::uint8_t>(~p[k]) : p[k];
        return;
    }
    if (format == PixelFormat1bppIndexed || format == PixelFormat4bppIndexed || format == PixelFormat8bppIndexed) {
        const unsigned bits = format == PixelFormat1bppIndexed ? 1 : format == PixelFormat4bppIndexed ? 4 : 8;
        for (std::uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 lies in byte 3 * 4 / 8
            // = 1 with shift 8 - 4 * (1 + 1) = 0, the low half; x = 2 has shift 4, the high half.
            const unsigned shift = 8 - bits * (x % (8 / bits) + 1);
            out[x] = static_cast<std::uint8_t>((p[x * bits / 8] >> shift) & ((1u << bits) - 1));
        }
        return;
    }
    // Three bytes come from drawBand()'s canvas, four from a locked bitmap. Both are stored blue
    // first, so the order is reversed for the output.
    const std::size_t pixelBytes = format == PixelFormat24bppRGB ? 3 : 4;
    for (std::uint32_t x = 0; x < width; ++x, p += pixelBytes, out += 3) {
        const unsigned alpha = pixelBytes == 4 ? p[3] : 255u;  // blue, green, red[, alpha]
        out[0] = overWhite(p[2], alpha);
        out[1] = overWhite(p[1], alpha);
        out[2] = overWhite(p[0], alpha);
    }
}

// Copies bandRows_ rows, starting at row `top` of `bitmap`, into pixels_, which readBand() has
// already sized. `top` is bandTop_ for the picture itself but 0 for a canvas that holds just the
// band.
bool GdiplusDecoder::lockBand(GpBitmap* bitmap, std::int32_t top, PixelFormat format) {
    const GpRect rect(0, top, static_cast<INT>(frame_.width), static_cast<INT>(bandRows_));
    BitmapData data{};
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, format, &data) != Ok) return false;
    const std::size_t rowSize = rowBytes(frame_.layout, frame_.width);
    // Source rows lie Stride bytes apart, which includes padding and can be negative for a
    // bottom-up bitmap; hence the signed offset. The rows in pixels_ follow one another without
    // gaps.
    for (std::uint32_t r = 0; r < bandRows_; ++r)
        copyRow(static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(r) * data.Stride, format,
                pixels_.data() + std::size_t(r) * rowSize);
    // A successful lock must be released before the bitmap can be locked again for the next band.
    GdipBitmapUnlockBits(bitmap, &data);
    return true;
}

// A metafile has no pixels to lock: it is drawn over white into a 24-bit
// bitmap of the band.
bool GdiplusDecoder::drawBand() {
    GpBitmap* canvas = nullptr;
    // With a null pixel pointer GDI+ allocates the canvas itself and frees it in GdipDisposeImage.
    if (GdipCreateBitmapFromScan0(static_cast<INT>(frame_.width), static_cast<INT>(bandRows_), 0,
                                  PixelFormat24bppRGB, nullptr, &canvas) != Ok ||
        !canvas)
        return false;
    GpGraphics* graphics = nullptr;
    // The whole picture is drawn at full frame size but moved up by bandTop_, so the canvas
    // catches just this band. For a band starting at row 422 the picture's top is at y = -422.
    bool ok = GdipGetImageGraphicsContext(canvas, &graphics) == Ok && graphics &&
              GdipGraphicsClear(graphics, 0xFFFFFFFF) == Ok &&
              GdipDrawImageRectI(graphics, image_, 0, -static_cast<INT>(bandTop_), static_cast<INT>(frame_.width),
                                 static_cast<INT>(frame_.height)) == Ok;
    // Drawing ends here, before the canvas is locked for reading; both objects are released on
    // failure too.
    if (graphics) GdipDeleteGraphics(graphics);
    ok = ok && lockBand(canvas, 0, PixelFormat24bppRGB);
    GdipDisposeImage(canvas);
    return ok;
}

bool GdiplusDecoder::readBand() {
    bandTop_ = next_;
    // The last band may be shorter: 3508 rows in bands of 422 leave 132 for the ninth. nextRow()
    // calls this with next_ below the height, so at least one row remains.
    bandRows_ = std::min(band_, frame_.height - next_);
    pixels_.resize(rowBytes(frame_.layout, frame_.width) * bandRows_);
    const bool ok = isBitmap_ ? lockBand(reinterpret_cast<GpBitmap*>(image_), static_cast<std::int32_t>(bandTop_),
                                         lockFormat_)
                              : drawBand();
    if (!ok) error_ = "the image's pixels cannot be read";
    return ok;
}

// `row` must have room for rowBytes() of the frame's layout and width. False means either that the
// frame is finished or that a band could not be read; in the second case error_ is set.
bool GdiplusDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    if (next_ >= bandTop_ + bandRows_ && !readBand()) return false;
    const std::size_t rowSize = rowBytes(frame_.layout, frame_.width);
    std::copy_n(pixels_.data() + (next_ - bandTop_) * rowSize, rowSize, row);
    ++next_;
    return true;
}

bool GdiplusDecoder::nextFrame() {
    // Running out of frames, or having been asked for the first alone, returns false without
    // setting an error.
    if (frames_ == Frames::First || frameIndex_ + 1 >= frameCount_) return false;
    error_.clear();
    // Properties, palette and pixels are those of the active frame, so it is selected before
    // describe() reads them. Rows of the previous frame not yet fetched are given up.
    if (GdipImageSelectActiveFrame(image_, &dimension_, ++frameIndex_) != Ok) {
        error_ = "the image's next frame cannot be read";
        return false;
    }
    return describe();
}

}  // namespace

std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error, Frames frames) {
    try {
        // Checked before GDI+ sees the name, so that folders, devices and pipes are turned away
        // with a message of their own.
        if (fileKind(path) != FileKind::Regular) {
            error = fileKind(path) == FileKind::Missing ? "no such file" : "not a regular file";
            return nullptr;
        }
        auto decoder = std::make_unique<GdiplusDecoder>(frames);
        if (!decoder->open(path)) {
            error = decoder->error();
            return nullptr;
        }
        return decoder;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return nullptr;
    }
}

// The list comes back empty when GDI+ cannot start or cannot name its decoders.
std::vector<std::string> imageFileExtensions() {
    std::vector<std::string> extensions;
    Session session;
    UINT count = 0, bytes = 0;
    if (!session.started() || GdipGetImageDecodersSize(&count, &bytes) != Ok || bytes == 0) return extensions;
    // `bytes` is more than count records: the strings the records point to lie in the same buffer,
    // so it must stay alive while they are read.
    std::vector<std::uint8_t> storage(bytes);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(storage.data());
    if (GdipGetImageDecoders(count, bytes, codecs) != Ok) return extensions;
    for (UINT k = 0; k < count; ++k) {
        const WStringView list = codecs[k].FilenameExtension ? WStringView(codecs[k].FilenameExtension) : WStringView();
        // Splits a list at its semicolons: "*.JPG;*.JPEG" gives ".JPG" from 0 to 5 and ".JPEG"
        // from 6 to 12. Empty parts and single characters are passed over.
        for (std::size_t start = 0; start < list.size();) {
            std::size_t end = list.find(L';', start);
            if (end == WStringView::npos) end = list.size();
            // "*.BMP" without its first character.
            if (end - start > 1) extensions.push_back(toAnsi(list.substr(start + 1, end - start - 1)));
            start = end + 1;
        }
    }
    return extensions;
}

}  // namespace platform
