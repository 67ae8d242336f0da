// PNG through libpng, row by row, except interlaced images, whose passes need
// the whole picture. Grey stays grey (one bit stays black and white), a
// colour table stays one, 16 bits are rounded to 8; alpha and the tRNS
// colour are shown over white. The profile (iCCP) and the orientation (eXIf
// before the pixels) come with the picture.
#include "platform/host/exif.h"
#include "platform/host/image_formats.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace platform::images {

namespace {

// Ancillary chunks the library decompresses and holds whole (iCCP): a
// profile is far smaller.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

class PngDecoder final : public ImageDecoder {
public:
    explicit PngDecoder(FileHandle file) : file_(std::move(file)) {}
    // Also right after a failed start(): the library accepts a pointer that is still null.
    ~PngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

    bool start();
    bool nextRow(std::uint8_t* row) override;

private:
    // libpng reports errors by longjmp: these hold no object with a destructor
    // between the setjmp and the library's calls.
    bool readHeader();
    bool readRow(std::uint8_t* into);
    bool readWhole();
    void describe();
    bool decodedRow(const std::uint8_t*& source);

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
    unsigned channels_ = 3;  // of the decoded rows, alpha included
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
        error_ = error_.empty() ? "the PNG header is damaged" : "damaged PNG file: " + error_;
        return false;
    }
    describe();
    const std::uint64_t decodedRow = std::uint64_t(frame_.width) * channels_;
    if (interlaced_ && decodedRow * frame_.height > kMaxWholeBytes) {
        error_ = kTooLargeWhole;
        return false;
    }
    return true;
}

bool PngDecoder::readHeader() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_.get());
    png_set_chunk_malloc_max(png_, kMaxChunkBytes);
    // The chunks the page does not need are skipped unread: their lengths
    // come from the file, and the library would allocate them whole.
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0sPLT\0tIME\0hIST\0";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, unused, 6);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_read_info(png_, info_);
    const png_byte colourType = png_get_color_type(png_, info_);
    const png_byte depth = png_get_bit_depth(png_, info_);
    const bool transparentColour = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png_);  // an index a byte
    } else {
        // One bit without a transparent colour stays packed: black and white.
        if (colourType == PNG_COLOR_TYPE_GRAY && (depth > 1 || transparentColour)) png_set_expand_gray_1_2_4_to_8(png_);
        if (transparentColour) png_set_tRNS_to_alpha(png_);
        png_set_scale_16(png_);  // 16 bits rounded to 8
    }
    interlaced_ = png_set_interlace_handling(png_) > 1;
    png_read_update_info(png_, info_);
    channels_ = png_get_channels(png_, info_);
    frame_.width = png_get_image_width(png_, info_);
    frame_.height = png_get_image_height(png_, info_);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png_, info_, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        frame_.dpiX = dpiFromMetres(x);
        frame_.dpiY = dpiFromMetres(y);
    }
    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    int compression = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &profile, &profileLength) && profile)
        frame_.iccProfile.assign(profile, profile + profileLength);
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (png_get_eXIf_1(png_, info_, &exifLength, &exif) && exif) {
        const ExifFacts facts = readExif(exif, exifLength);
        if (facts.orientation) frame_.orientation = facts.orientation;
    }
    return true;
}

// The layout of the rows as they come from the library.
void PngDecoder::describe() {
    const png_byte colourType = png_get_color_type(png_, info_);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        frame_.layout = PixelLayout::Indexed;
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png_, info_, &colours, &count);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_get_tRNS(png_, info_, &alphas, &alphaCount, nullptr);
        // Every index the depth can hold has an entry (black past the table).
        const int entries = 1 << std::min<int>(png_get_bit_depth(png_, info_), 8);
        frame_.palette.assign(static_cast<std::size_t>(entries), 0);
        for (int k = 0; k < std::min(count, entries); ++k)
            frame_.palette[static_cast<std::size_t>(k)] =
                paletteEntry(colours[k].red, colours[k].green, colours[k].blue, k < alphaCount ? alphas[k] : 255u);
    } else if (colourType & PNG_COLOR_MASK_COLOR) {
        frame_.layout = PixelLayout::Rgb;
    } else {
        frame_.layout = png_get_bit_depth(png_, info_) == 1 ? PixelLayout::BlackAndWhite : PixelLayout::Grey;
    }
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

bool PngDecoder::decodedRow(const std::uint8_t*& source) {
    const std::size_t bytes = png_get_rowbytes(png_, info_);
    if (!interlaced_) {
        if (row_.empty()) row_.resize(bytes);
        source = row_.data();
        return readRow(row_.data());
    }
    if (whole_.empty()) {
        whole_.resize(bytes * frame_.height);
        rowPointers_.resize(frame_.height);
        for (std::uint32_t y = 0; y < frame_.height; ++y) rowPointers_[y] = whole_.data() + bytes * y;
        if (!readWhole()) return false;
    }
    source = rowPointers_[next_];
    return true;
}

bool PngDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    const std::uint8_t* source = nullptr;
    if (!decodedRow(source)) {
        error_ = "damaged PNG file: " + error_;
        return false;
    }
    ++next_;
    const std::uint32_t width = frame_.width;
    switch (channels_) {
    case 2:  // grey and alpha
        for (std::uint32_t x = 0; x < width; ++x, source += 2) row[x] = overWhite(source[0], source[1]);
        break;
    case 4: rgbaOverWhite(source, width, row); break;
    default: std::copy_n(source, rowBytes(frame_.layout, width), row); break;
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openPng(FileHandle file, std::string& error) {
    return started(std::make_unique<PngDecoder>(std::move(file)), error);
}

}  // namespace platform::images
