// TIFF through libtiff's RGBA interface (every photometric kind, bit depth and
// compression it reads), one strip or one row of tiles at a time; only the
// first image of the file.
#include "platform/host/image_formats.h"

#include <tiffio.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::images {

namespace {

// A read error or the end of the file gives a short count, which the library takes as a failed
// read.
tsize_t readProc(thandle_t h, tdata_t buffer, tsize_t n) {
    return static_cast<tsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(h)));
}
// The file is opened for reading only, but the library wants a function here.
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<std::FILE*>(h);
    // toff_t is unsigned, so an offset above INT64_MAX would turn negative as an off_t; it is
    // refused with the library's failure value instead.
    if (offset > static_cast<toff_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(f));
}
// TIFFClose calls this, but the file belongs to file_, which closes it afterwards; closing it here
// would close it twice.
int closeProc(thandle_t) { return 0; }
// The position is put back, so that asking for the size does not disturb the library's reading.
toff_t sizeProc(thandle_t h) {
    auto* f = static_cast<std::FILE*>(h);
    const off_t here = ftello(f);
    fseeko(f, 0, SEEK_END);
    const off_t end = ftello(f);
    fseeko(f, here, SEEK_SET);
    return static_cast<toff_t>(end);
}
// Returning 0 says the file cannot be mapped, so the library reads through readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

// The library's messages would go to standard error; the caller reports
// failures itself.
void silenceLibrary() {
    // The handlers are shared by the whole process, so they are set once, even when several
    // threads open images.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

class TiffDecoder final : public ImageDecoder {
public:
    explicit TiffDecoder(FileHandle file) : file_(std::move(file)) {}
    ~TiffDecoder() override {
        // image_ refers to tiff_, so it is ended first. file_ is still open during both calls,
        // because members are destroyed after this body.
        if (begun_) TIFFRGBAImageEnd(&image_);
        if (tiff_) TIFFClose(tiff_);
    }

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    FileHandle file_;
    TIFF* tiff_ = nullptr;
    TIFFRGBAImage image_{};
    bool begun_ = false;
    std::uint32_t band_ = 1;      // rows decoded at once: a strip or a row of tiles
    std::uint32_t bandTop_ = 0;   // first row held
    std::uint32_t bandRows_ = 0;  // rows held
    std::uint32_t next_ = 0;
    std::vector<std::uint32_t> raster_;
};

bool TiffDecoder::start() {
    silenceLibrary();
    // The name is only a label for messages; the m in the mode turns memory mapping off.
    tiff_ = TIFFClientOpen("image", "rm", file_.get(), readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                           unmapProc);
    if (!tiff_) {
        error_ = "the TIFF header is damaged";
        return false;
    }
    char message[1024] = "";
    // The library writes its reason into message, which it expects to hold 1024 bytes. The
    // argument 1 makes a decoding error stop the read instead of being passed over.
    if (!TIFFRGBAImageOK(tiff_, message) || !TIFFRGBAImageBegin(&image_, tiff_, 1, message)) {
        error_ = std::string("unreadable TIFF image: ") + message;
        return false;
    }
    begun_ = true;
    // The library would otherwise put the bottom row first, while nextRow() takes the raster from
    // the top.
    image_.req_orientation = ORIENTATION_TOPLEFT;
    size_.width = image_.width;
    size_.height = image_.height;
    std::uint32_t rows = 0;
    if (TIFFIsTiled(tiff_))
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
    // A file without the strip tag gets the largest 32-bit number as default, meaning one strip;
    // the clamp brings it down to the height. A value of 0 becomes 1, so each band moves forward.
    band_ = std::clamp<std::uint32_t>(rows, 1, std::max<std::uint32_t>(size_.height, 1));
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_NONE && TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &x) &&
        TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &y)) {
        // The factor turns dots per centimetre into dots per inch, so 100 becomes 254.
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        size_.dpiX = x * perInch;
        size_.dpiY = y * perInch;
    }
    return true;
}

bool TiffDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    // All rows held are used up, so the next band is decoded. With bands of 64 and a height of
    // 150, bands start at 0, 64 and 128, and the last holds 22 rows. Starting on multiples of
    // band_ keeps a strip or tile row from being decoded for two bands.
    if (next_ >= bandTop_ + bandRows_) {
        bandTop_ = next_;
        bandRows_ = std::min(band_, size_.height - next_);
        raster_.assign(std::size_t(size_.width) * bandRows_, 0);
        image_.row_offset = static_cast<int>(bandTop_);
        image_.col_offset = 0;
        if (!TIFFRGBAImageGet(&image_, raster_.data(), size_.width, bandRows_)) {
            error_ = "damaged TIFF file: its image data cannot be decoded";
            return false;
        }
    }
    // The library's pixels carry alpha premultiplied (opaque when the file has none).
    const std::uint32_t* p = raster_.data() + std::size_t(next_ - bandTop_) * size_.width;
    for (std::uint32_t x = 0; x < size_.width; ++x, ++p, rgb += 3) {
        // The colour is already multiplied by alpha, so white adds only 255 - alpha: red 100 at
        // alpha 128 gives 100 + 127 = 227. The minimum catches files whose colour exceeds their
        // alpha.
        const unsigned paper = 255u - TIFFGetA(*p);
        rgb[0] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(*p) + paper));
        rgb[1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(*p) + paper));
        rgb[2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(*p) + paper));
    }
    ++next_;
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openTiff(FileHandle file, std::string& error) {
    return started(std::make_unique<TiffDecoder>(std::move(file)), error);
}

}  // namespace platform::images
