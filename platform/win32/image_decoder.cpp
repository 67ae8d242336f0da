// Image files through GDI+'s flat interface. GDI+ holds the decoded picture;
// rows are copied out a band at a time with LockBits (bitmaps) or drawn into
// a 24-bit band (metafiles), never read pixel by pixel.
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

#include <vector>

namespace platform {

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Rows copied out of GDI+ at once.
constexpr std::uint32_t kBandPixels = 1u << 20;

// GDI+ started for the life of one decoder (or one list of decoders).
class Session {
public:
    // A failed start is only recorded here; users ask started() before they call GDI+.
    Session() {
        GdiplusStartupInput input;  // version 1, no background thread options
        started_ = GdiplusStartup(&token_, &input, nullptr) == Ok;
    }
    ~Session() {
        if (started_) GdiplusShutdown(token_);
    }
    // A copy would shut the same token down a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

std::string statusText(GpStatus status) {
    switch (status) {
        case OutOfMemory: return "not enough memory, or a format GDI+ cannot decode";
        case FileNotFound: return "no such file";
        case InvalidParameter: return "the file is damaged";
        case UnknownImageFormat: return "not an image file of a format that can be read";
        default: return "GDI+ error " + std::to_string(static_cast<int>(status));
    }
}

// Hands out a picture's rows from top to bottom. pixels_ holds rows bandTop_ up to, but not
// including, bandTop_ + bandRows_, and next_ is the row to hand out next. open() must succeed
// first, as it sets the size and the band height that the reading relies on.
class GdiplusDecoder final : public ImageDecoder {
public:
    // This body runs before the members are destroyed, so the image is released while session_
    // still keeps GDI+ running.
    ~GdiplusDecoder() override {
        if (image_) GdipDisposeImage(image_);
    }

    bool open(WStringView path);
    bool nextRow(std::uint8_t* rgb) override;

private:
    bool readBand();
    bool lockBand(GpBitmap* bitmap, std::int32_t top, PixelFormat format, std::size_t pixelBytes);
    bool drawBand();

    Session session_;
    GpImage* image_ = nullptr;
    bool isBitmap_ = true;
    std::uint32_t band_ = 1;
    std::uint32_t bandTop_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> pixels_;  // the band, red, green, blue
};

bool GdiplusDecoder::open(WStringView path) {
    if (!session_.started()) {
        error_ = "GDI+ cannot be started";
        return false;
    }
    // A view need not end with a NUL, which the GDI+ call needs, so the path is copied.
    const WString name(path);
    const GpStatus status = GdipLoadImageFromFile(name.c_str(), &image_);
    if (status != Ok || !image_) {
        error_ = statusText(status);
        return false;
    }
    // A size query that fails leaves its 0 here, and the check for an empty image below turns that
    // into an error.
    UINT width = 0, height = 0;
    GdipGetImageWidth(image_, &width);
    GdipGetImageHeight(image_, &height);
    // A failed resolution query leaves 0: the caller's fallback applies.
    REAL x = 0, y = 0;
    if (GdipGetImageHorizontalResolution(image_, &x) == Ok) size_.dpiX = x;
    if (GdipGetImageVerticalResolution(image_, &y) == Ok) size_.dpiY = y;
    ImageType type = ImageTypeUnknown;
    GdipGetImageType(image_, &type);
    // Whatever is not reported as a bitmap takes the drawing path.
    isBitmap_ = type == ImageTypeBitmap;
    size_.width = width;
    size_.height = height;
    if (width == 0 || height == 0) {
        error_ = "the image has no pixels";
        return false;
    }
    // A width of 3000 gives 1048576 / 3000 = 349 rows, or the full height if that is less. A width
    // above 1048576 divides to 0 and is raised to one row. The height is at least 1 here, which
    // clamp needs for its bounds to be in order.
    band_ = std::clamp<std::uint32_t>(kBandPixels / width, 1, height);
    return true;
}

// Copies bandRows_ rows, starting at row top of the bitmap, to the start of pixels_. GDI+ converts
// them to the requested format, so the loop knows only two layouts; pixelBytes must agree with
// format.
bool GdiplusDecoder::lockBand(GpBitmap* bitmap, std::int32_t top, PixelFormat format, std::size_t pixelBytes) {
    const GpRect rect(0, top, static_cast<INT>(size_.width), static_cast<INT>(bandRows_));
    BitmapData data{};
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, format, &data) != Ok) return false;
    for (std::uint32_t r = 0; r < bandRows_; ++r) {
        // The stride can exceed the pixel bytes, as rows are padded (5 pixels of 3 bytes take 16,
        // not 15), and is negative for a bottom-up bitmap, hence the signed arithmetic.
        const auto* p = static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(r) * data.Stride;
        std::uint8_t* out = pixels_.data() + std::size_t(r) * size_.width * 3;
        for (std::uint32_t x = 0; x < size_.width; ++x, p += pixelBytes, out += 3) {
            const unsigned alpha = pixelBytes == 4 ? p[3] : 255u;  // blue, green, red[, alpha]
            out[0] = overWhite(p[2], alpha);
            out[1] = overWhite(p[1], alpha);
            out[2] = overWhite(p[0], alpha);
        }
    }
    GdipBitmapUnlockBits(bitmap, &data);
    return true;
}

// A metafile has no pixels to lock: it is drawn over white into a 24-bit
// bitmap of the band.
bool GdiplusDecoder::drawBand() {
    GpBitmap* canvas = nullptr;
    if (GdipCreateBitmapFromScan0(static_cast<INT>(size_.width), static_cast<INT>(bandRows_), 0,
                                  PixelFormat24bppRGB, nullptr, &canvas) != Ok ||
        !canvas)
        return false;
    GpGraphics* graphics = nullptr;
    // Each step runs only if the one before it worked. The whole picture is drawn shifted up by
    // bandTop_: with bandTop_ at 349 its row 349 lands on canvas row 0, and the canvas clips the
    // rest.
    bool ok = GdipGetImageGraphicsContext(canvas, &graphics) == Ok && graphics &&
              GdipGraphicsClear(graphics, 0xFFFFFFFF) == Ok &&
              GdipDrawImageRectI(graphics, image_, 0, -static_cast<INT>(bandTop_), static_cast<INT>(size_.width),
                                 static_cast<INT>(size_.height)) == Ok;
    // The graphics object is deleted before the canvas is locked, so nothing is still attached to
    // the bitmap when its pixels are read.
    if (graphics) GdipDeleteGraphics(graphics);
    // The canvas holds just this band, so its top is 0 and not bandTop_.
    ok = ok && lockBand(canvas, 0, PixelFormat24bppRGB, 3);
    GdipDisposeImage(canvas);
    return ok;
}

bool GdiplusDecoder::readBand() {
    bandTop_ = next_;
    // The last band may be shorter: 1000 rows in bands of 349 are read as 349, 349 and 302.
    bandRows_ = std::min(band_, size_.height - next_);
    pixels_.resize(std::size_t(size_.width) * bandRows_ * 3);
    const bool ok = isBitmap_ ? lockBand(reinterpret_cast<GpBitmap*>(image_), static_cast<std::int32_t>(bandTop_),
                                         PixelFormat32bppARGB, 4)
                              : drawBand();
    if (!ok) error_ = "the image's pixels cannot be read";
    return ok;
}

// Copies one row of width * 3 bytes to rgb. False means either the end of the image or a failed
// read; a failed read sets error_.
bool GdiplusDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    // Both band fields start at 0, so the first call loads the first band.
    if (next_ >= bandTop_ + bandRows_ && !readBand()) return false;
    const std::size_t rowBytes = std::size_t(size_.width) * 3;
    std::copy_n(pixels_.data() + (next_ - bandTop_) * rowBytes, rowBytes, rgb);
    ++next_;
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error) {
    try {
        if (fileKind(path) != FileKind::Regular) {
            error = fileKind(path) == FileKind::Missing ? "no such file" : "not a regular file";
            return nullptr;
        }
        auto decoder = std::make_unique<GdiplusDecoder>();
        if (!decoder->open(path)) {
            // The message is copied out now because the decoder is destroyed on return.
            error = decoder->error();
            return nullptr;
        }
        return decoder;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return nullptr;
    }
}

// Gives extensions with their dot, such as ".BMP", or an empty list when GDI+ cannot be asked.
std::vector<std::string> imageFileExtensions() {
    std::vector<std::string> extensions;
    Session session;
    UINT count = 0, bytes = 0;
    if (!session.started() || GdipGetImageDecodersSize(&count, &bytes) != Ok || bytes == 0) return extensions;
    // The buffer holds the codec records and also the strings they point to, so it is sized by
    // bytes, not by count, and must outlive the loop.
    std::vector<std::uint8_t> storage(bytes);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(storage.data());
    if (GdipGetImageDecoders(count, bytes, codecs) != Ok) return extensions;
    for (UINT k = 0; k < count; ++k) {
        const WStringView list = codecs[k].FilenameExtension ? WStringView(codecs[k].FilenameExtension) : WStringView();
        // For "*.JPG;*.JPEG" the first piece ends at 5 and gives ".JPG"; the second runs from 6 to
        // 12 and gives ".JPEG".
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
