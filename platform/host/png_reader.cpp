// PNG through libpng: row by row, except interlaced images, whose passes
// need the whole image.
#include "platform/host/image_formats.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace platform::images {

namespace {

class PngDecoder final : public ImageDecoder {
public:
    explicit PngDecoder(FileHandle file) : file_(std::move(file)) {}
    // Also right after a failed start(): the library accepts a pointer that is still null.
    ~PngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    // libpng reports errors by longjmp: these hold no object with a destructor
    // between the setjmp and the library's calls.
    bool readHeader();
    bool readRow(std::uint8_t* into);
    bool readWhole();

    // The library requires that this does not return. The message is copied into error_ before the
    // jump, and the method whose setjmp is current then returns false.
    static void onError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
        self->error_ = message;
        png_longjmp(png, 1);
    }
    static void onWarning(png_structp, png_const_charp) {}

    FileHandle file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    unsigned channels_ = 3;
    bool interlaced_ = false;
    // The row that the next call of nextRow() gives out.
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> whole_;     // interlaced images only
    std::vector<png_bytep> rowPointers_;  // into whole_
};

bool PngDecoder::start() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
        error_ = "not enough memory to read the image";
        return false;
    }
    if (!readHeader()) {
        // error_ is still empty when readHeader() refused the channel count rather than being
        // stopped by the library.
        error_ = error_.empty() ? "the PNG header is damaged" : "damaged PNG file: " + error_;
        return false;
    }
    row_.resize(std::size_t(size_.width) * channels_);
    // Only interlaced images are held whole, so only they are limited. At 10000 by 9000 without
    // alpha the product is 270000000, above the limit of 268435456, and the image is refused.
    if (interlaced_ && std::uint64_t(row_.size()) * size_.height > kMaxWholeBytes) {
        error_ = kTooLargeWhole;
        return false;
    }
    return true;
}

bool PngDecoder::readHeader() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_.get());
    // The chunks the picture does not need are skipped unread: their lengths
    // come from the file, and the library would allocate them whole.
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0hIST\0";
    // The list holds eight names of five bytes each, the closing zero included; the count must
    // change with it. pHYs must stay out of it, since the resolution is read from it below.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, unused, 8);
    // A count of 0 sets the rule for all chunks the library does not know.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png_, info_);
    // Taken before png_read_update_info, which rewrites the type to that of the converted rows.
    // Palette images carry the colour bit too, so only true grey images get the grey conversion.
    const png_byte colourType = png_get_color_type(png_, info_);
    png_set_expand(png_);    // palettes, grey below 8 bits and tRNS to 8-bit channels and alpha
    png_set_scale_16(png_);  // 16 bits rounded to 8
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png_);
    // The call returns the number of passes: 7 for an interlaced image, 1 otherwise.
    interlaced_ = png_set_interlace_handling(png_) > 1;
    // From here on info_ describes the converted rows, so the channel count must be read after
    // this call; row_ is sized from it.
    png_read_update_info(png_, info_);
    channels_ = png_get_channels(png_, info_);
    size_.width = png_get_image_width(png_, info_);
    size_.height = png_get_image_height(png_, info_);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Without a pHYs chunk, or when its unit is unknown, the resolution is left alone. 11811
    // pixels per metre become about 300 per inch.
    if (png_get_pHYs(png_, info_, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        size_.dpiX = dpiFromMetres(x);
        size_.dpiY = dpiFromMetres(y);
    }
    return channels_ == 3 || channels_ == 4;
}

bool PngDecoder::readRow(std::uint8_t* into) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, into, nullptr);
    return true;
}

bool PngDecoder::readWhole() {
    if (setjmp(png_jmpbuf(png_))) return false;
    // Runs all the passes itself and needs one pointer for each row of the image.
    png_read_image(png_, rowPointers_.data());
    return true;
}

bool PngDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    const std::uint8_t* source = nullptr;
    if (interlaced_) {
        // The whole image is decoded at the first call, so damage anywhere in its data is reported
        // before any row is given out. Later calls only step through rowPointers_.
        if (whole_.empty()) {
            whole_.resize(row_.size() * size_.height);
            rowPointers_.resize(size_.height);
            for (std::uint32_t y = 0; y < size_.height; ++y) rowPointers_[y] = whole_.data() + row_.size() * y;
            if (!readWhole()) {
                error_ = "damaged PNG file: " + error_;
                return false;
            }
        }
        source = rowPointers_[next_];
    } else {
        if (!readRow(row_.data())) {
        error_ = "damaged PNG file: " + error_;
        return false;
    }
        source = row_.data();
    }
    ++next_;
    // Three channels are already in the caller's layout; with four, row_ is a third longer than
    // rgb and must be blended down.
    if (channels_ == 3)
        std::copy(source, source + row_.size(), rgb);
    else
        rgbaOverWhite(source, size_.width, rgb);
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openPng(FileHandle file, std::string& error) {
    return started(std::make_unique<PngDecoder>(std::move(file)), error);
}

}  // namespace platform::images
