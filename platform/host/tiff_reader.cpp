// TIFF through libtiff: each page of the file in turn (reduced-resolution
// copies skipped), its samples of 1 to 16 bits scaled to 8. Black and white,
// grey, colour tables, RGB, CMYK and CIELab keep their kind; alpha is shown
// over white. Stripped pages are read with the library's scan-line
// interface; pages in separate planes a strip at a time and tiled pages a
// row of tiles at a time, refused when that passes kMaxWholeBytes. Other
// photometric kinds (YCbCr without JPEG, LogLuv) go through the library's
// RGBA interface a strip at a time, within the same bound.
#include "platform/host/image_formats.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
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

// The library's last error for this file, kept for the message; its
// warnings (unknown tags and the like) say nothing the user needs.
int keepError(TIFF*, void* user, const char*, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    *static_cast<std::string*>(user) = text;
    return 1;
}
int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Samples a pixel may have: CMYK and alpha, with room for extra ones.
constexpr std::uint16_t kMostSamples = 16;

// How the page's rows are read.
enum class Reader { Scanlines, PlaneStrips, Tiles, Rgba };

class TiffDecoder final : public ImageDecoder {
public:
    TiffDecoder(FileHandle file, Frames frames) : file_(std::move(file)), frames_(frames) {}
    ~TiffDecoder() override {
        endRgba();
        if (tiff_) TIFFClose(tiff_);
    }

    bool start();
    bool nextRow(std::uint8_t* row) override;
    bool nextFrame() override;

private:
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }
    bool damaged() { return fail("damaged TIFF file: " + (library_.empty() ? "its image data cannot be decoded" : library_)); }
    bool describePage();
    bool chooseLayout(std::uint16_t photometric);
    bool startRgba();
    void endRgba() {
        if (rgbaBegun_) TIFFRGBAImageEnd(&rgba_);
        rgbaBegun_ = false;
    }
    bool readSamples(std::uint32_t y);
    bool fillBand(std::uint32_t y);
    bool rgbaRow(std::uint8_t* row);
    void unpack(const std::uint8_t* packed, std::size_t count, std::uint16_t* out, std::size_t step) const;
    void toLayout(std::uint8_t* row) const;
    std::uint8_t sample(std::uint16_t value) const { return bits_ == 8 ? std::uint8_t(value) : scaleTo8(value, bits_); }

    FileHandle file_;
    Frames frames_;
    std::string library_;  // the library's last error
    TIFF* tiff_ = nullptr;
    Reader reader_ = Reader::Scanlines;
    std::uint16_t bits_ = 8;
    std::uint16_t samples_ = 1;  // per pixel, extra samples included
    std::uint16_t photometric_ = PHOTOMETRIC_MINISBLACK;
    int alpha_ = -1;             // the sample that is alpha, or -1
    bool premultiplied_ = false;
    bool separate_ = false;      // one plane per sample
    std::uint32_t bandHeight_ = 1;  // rows of a strip or a row of tiles
    std::uint32_t tileWidth_ = 0;
    std::uint32_t bandTop_ = 0, bandRows_ = 0;
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> packed_;  // a scan line as the library gives it
    std::vector<std::uint8_t> band_;    // the strips of each plane, or a row of tiles
    std::vector<std::uint16_t> raw_;    // one row's samples, as stored
    TIFFRGBAImage rgba_{};
    bool rgbaBegun_ = false;
    std::vector<std::uint32_t> raster_;  // the RGBA interface's band
};

bool TiffDecoder::start() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return fail("not enough memory to read the image");
    // No single allocation of the library may pass the decoders' bound.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxWholeBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &library_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    tiff_ = TIFFClientOpenExt("image", "rm", file_.get(), readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                              unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) return fail("the TIFF header is damaged");
    return describePage();
}

bool TiffDecoder::nextFrame() {
    if (frames_ == Frames::First) return false;
    endRgba();
    error_.clear();
    for (;;) {
        library_.clear();
        if (!TIFFReadDirectory(tiff_)) {
            // Damage past a whole page ends the file there.
            if (!library_.empty()) warn("damaged TIFF file: " + library_ + "; the pages after it are left out");
            return false;
        }
        std::uint32_t kind = 0;
        // Reduced-resolution copies of a page are not pages.
        if (!TIFFGetField(tiff_, TIFFTAG_SUBFILETYPE, &kind) || !(kind & FILETYPE_REDUCEDIMAGE)) break;
    }
    return describePage();
}

bool TiffDecoder::describePage() {
    library_.clear();
    frame_ = ImageFrame{};
    next_ = bandTop_ = bandRows_ = 0;
    packed_.clear();
    band_.clear();
    raw_.clear();
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        return fail("damaged TIFF file: the image has no size");
    frame_.width = width;
    frame_.height = height;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT,
                  compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    frame_.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    frame_.lossless = compression != COMPRESSION_JPEG && compression != COMPRESSION_OJPEG;

    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_NONE && TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &x) &&
        TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &y)) {
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        frame_.dpiX = x * perInch;
        frame_.dpiY = y * perInch;
    }
    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile)
        frame_.iccProfile.assign(static_cast<std::uint8_t*>(profile), static_cast<std::uint8_t*>(profile) + profileLength);

    // JPEG's YCbCr is turned into RGB by the library.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    photometric_ = photometric;
    const bool whole = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID ||
                       (format == SAMPLEFORMAT_INT && photometric == PHOTOMETRIC_CIELAB);
    const bool plain = photometric != PHOTOMETRIC_YCBCR && compression != COMPRESSION_OJPEG &&
                       photometric != PHOTOMETRIC_LOGL && photometric != PHOTOMETRIC_LOGLUV;
    if (!plain) return startRgba();
    if (format == SAMPLEFORMAT_INT && !whole) return fail("TIFF files of signed samples cannot be converted");
    if (!whole) return fail("TIFF files of floating-point or complex samples cannot be converted");
    if (bits_ < 1 || bits_ > 16)
        return fail("TIFF files of " + std::to_string(bits_) + "-bit samples cannot be converted (1 to 16 bits can)");
    // A row's samples are held as they are read: far more per pixel than
    // any kind of picture has would make a small file ask for gigabytes.
    if (samples_ > kMostSamples)
        return fail("damaged TIFF file: " + std::to_string(samples_) + " samples a pixel");
    if (!chooseLayout(photometric)) return false;

    separate_ = planar == PLANARCONFIG_SEPARATE && samples_ > 1;
    if (TIFFIsTiled(tiff_)) {
        std::uint32_t tileLength = 0;
        TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth_);
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileLength);
        if (tileWidth_ == 0 || tileLength == 0) return fail("damaged TIFF file: its tiles have no size");
        reader_ = Reader::Tiles;
        bandHeight_ = tileLength;
    } else if (separate_) {
        std::uint32_t rows = 0;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
        reader_ = Reader::PlaneStrips;
        bandHeight_ = std::clamp<std::uint32_t>(rows, 1, height);
    } else {
        reader_ = Reader::Scanlines;
    }
    return true;
}

// The layout of the page's colour samples (those before the extra ones).
bool TiffDecoder::chooseLayout(std::uint16_t photometric) {
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    if (extraCount >= samples_) return fail("damaged TIFF file: it has only extra samples");
    const int colours = samples_ - extraCount;
    alpha_ = -1;
    for (int k = 0; k < extraCount && extraKinds; ++k)
        if (extraKinds[k] == EXTRASAMPLE_ASSOCALPHA || extraKinds[k] == EXTRASAMPLE_UNASSALPHA) {
            alpha_ = colours + k;
            premultiplied_ = extraKinds[k] == EXTRASAMPLE_ASSOCALPHA;
            break;
        }
    // A fourth sample of RGB that the file does not name is alpha, as other
    // readers take it.
    if (extraCount == 0 && photometric == PHOTOMETRIC_RGB && samples_ == 4) {
        alpha_ = 3;
        premultiplied_ = false;
    }
    // Samples past those the kind needs, extra or not, are left out.
    const auto needs = [&](int wanted, const char* kind) {
        if (colours >= wanted) return true;
        return fail(std::string("damaged TIFF file: ") + kind + " with " + std::to_string(colours) + " samples");
    };
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        if (!needs(1, "grey")) return false;
        frame_.layout = bits_ == 1 && alpha_ < 0 ? PixelLayout::BlackAndWhite : PixelLayout::Grey;
        return true;
    case PHOTOMETRIC_RGB:
        frame_.layout = PixelLayout::Rgb;
        return needs(3, "RGB");
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK || colours < 4) return fail("TIFF files of inks other than CMYK cannot be converted");
        frame_.layout = PixelLayout::Cmyk;
        return true;
    }
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB: {
        frame_.layout = PixelLayout::Lab;
        float* white = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_WHITEPOINT, &white) && white && white[1] > 0 && white[0] > 0 &&
            white[0] + white[1] < 1)
            frame_.labWhite = {white[0] / white[1], 1.0, (1 - white[0] - white[1]) / white[1]};
        return needs(3, "CIELab");
    }
    case PHOTOMETRIC_PALETTE: {
        if (!needs(1, "a colour table")) return false;
        if (bits_ > 8) return fail("TIFF files with colour tables of more than 256 entries cannot be converted");
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff_, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            return fail("damaged TIFF file: its colour table is missing");
        const std::size_t entries = std::size_t{1} << bits_;
        // Some writers store 8-bit values in the 16-bit table; the others are
        // cut to their top byte, as other readers cut them (0xFF00 is full).
        bool eightBit = true;
        for (std::size_t k = 0; k < entries; ++k)
            if (red[k] > 255 || green[k] > 255 || blue[k] > 255) eightBit = false;
        const auto level = [eightBit](std::uint16_t v) { return eightBit ? v : v >> 8; };
        frame_.layout = PixelLayout::Indexed;
        for (std::size_t k = 0; k < entries; ++k)
            frame_.palette.push_back(paletteEntry(level(red[k]), level(green[k]), level(blue[k])));
        // Alpha over a colour table: the entries' colours are needed per pixel.
        if (alpha_ >= 0) frame_.layout = PixelLayout::Rgb;
        return true;
    }
    default: return fail("TIFF files of photometric kind " + std::to_string(photometric) + " cannot be converted");
    }
}

bool TiffDecoder::startRgba() {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff_, message) || !TIFFRGBAImageBegin(&rgba_, tiff_, 1, message))
        return fail(std::string("unreadable TIFF image: ") + message);
    rgbaBegun_ = true;
    // The rows as stored: the page's orientation is applied by the caller.
    rgba_.req_orientation = static_cast<std::uint16_t>(frame_.orientation);
    reader_ = Reader::Rgba;
    frame_.layout = PixelLayout::Rgb;
    std::uint32_t rows = 0;
    if (TIFFIsTiled(tiff_))
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
    bandHeight_ = std::clamp<std::uint32_t>(rows, 1, frame_.height);
    return true;
}

void TiffDecoder::unpack(const std::uint8_t* packed, std::size_t count, std::uint16_t* out, std::size_t step) const {
    if (bits_ == 8) {
        for (std::size_t k = 0; k < count; ++k) out[k * step] = packed[k];
    } else if (bits_ == 16) {
        for (std::size_t k = 0; k < count; ++k) std::memcpy(&out[k * step], packed + 2 * k, 2);  // in the host's order
    } else {
        // Packed from the top bit of each byte.
        std::uint64_t at = 0;
        for (std::size_t k = 0; k < count; ++k) {
            std::uint32_t value = 0;
            for (unsigned b = 0; b < bits_; ++b, ++at) value = value << 1 | ((packed[at >> 3] >> (7 - (at & 7))) & 1u);
            out[k * step] = static_cast<std::uint16_t>(value);
        }
    }
}

// The strips of each plane, or the row of tiles, that hold row y.
bool TiffDecoder::fillBand(std::uint32_t y) {
    bandTop_ = y / bandHeight_ * bandHeight_;
    bandRows_ = std::min(bandHeight_, frame_.height - bandTop_);
    const std::size_t planes = separate_ ? samples_ : 1;
    if (reader_ == Reader::PlaneStrips) {
        const tmsize_t strip = TIFFStripSize(tiff_);
        if (strip <= 0 || std::uint64_t(strip) * planes > kMaxWholeBytes) return fail(kTooLargeWhole);
        band_.resize(static_cast<std::size_t>(strip) * planes);
        for (std::size_t p = 0; p < planes; ++p)
            if (TIFFReadEncodedStrip(tiff_, TIFFComputeStrip(tiff_, y, static_cast<std::uint16_t>(p)),
                                     band_.data() + p * static_cast<std::size_t>(strip), strip) < 0)
                return damaged();
        return true;
    }
    const tmsize_t tile = TIFFTileSize(tiff_);
    const std::uint64_t across = (std::uint64_t(frame_.width) + tileWidth_ - 1) / tileWidth_;
    if (tile <= 0 || std::uint64_t(tile) * across * planes > kMaxWholeBytes) return fail(kTooLargeWhole);
    band_.resize(static_cast<std::size_t>(tile * across * planes));
    for (std::size_t p = 0; p < planes; ++p)
        for (std::uint64_t t = 0; t < across; ++t)
            if (TIFFReadTile(tiff_, band_.data() + (p * across + t) * static_cast<std::size_t>(tile),
                             static_cast<std::uint32_t>(t * tileWidth_), bandTop_, 0, static_cast<std::uint16_t>(p)) < 0)
                return damaged();
    return true;
}

// Row y's samples into raw_, interleaved as a contiguous page stores them.
bool TiffDecoder::readSamples(std::uint32_t y) {
    const std::size_t width = frame_.width;
    raw_.resize(width * samples_);
    if (reader_ == Reader::Scanlines) {
        const tmsize_t line = TIFFScanlineSize(tiff_);
        if (line <= 0 || std::uint64_t(line) * 8 < std::uint64_t(width) * samples_ * bits_) return damaged();
        packed_.resize(static_cast<std::size_t>(line));
        if (TIFFReadScanline(tiff_, packed_.data(), y, 0) < 0) return damaged();
        unpack(packed_.data(), width * samples_, raw_.data(), 1);
        return true;
    }
    if (band_.empty() || y < bandTop_ || y >= bandTop_ + bandRows_) {
        if (!fillBand(y)) return false;
    }
    const std::size_t planes = separate_ ? samples_ : 1;
    const std::size_t perPixel = separate_ ? 1 : samples_;
    const std::size_t within = y - bandTop_;
    if (reader_ == Reader::PlaneStrips) {
        const std::size_t strip = band_.size() / planes;
        const std::size_t line = (width * bits_ + 7) / 8;  // one sample a pixel
        for (std::size_t p = 0; p < planes; ++p)
            unpack(band_.data() + p * strip + within * line, width, raw_.data() + p, samples_);
        return true;
    }
    const std::size_t across = (width + tileWidth_ - 1) / tileWidth_;
    const std::size_t tile = band_.size() / (across * planes);
    const std::size_t tileLine = (std::size_t(tileWidth_) * perPixel * bits_ + 7) / 8;
    for (std::size_t p = 0; p < planes; ++p)
        for (std::size_t t = 0; t < across; ++t) {
            const std::size_t x0 = t * tileWidth_, count = std::min<std::size_t>(tileWidth_, width - x0);
            const std::uint8_t* source = band_.data() + (p * across + t) * tile + within * tileLine;
            if (separate_)
                unpack(source, count, raw_.data() + x0 * samples_ + p, samples_);
            else
                unpack(source, count * samples_, raw_.data() + x0 * samples_, 1);
        }
    return true;
}

void TiffDecoder::toLayout(std::uint8_t* row) const {
    const std::size_t width = frame_.width;
    const std::uint16_t* s = raw_.data();
    const bool inverted = photometric_ == PHOTOMETRIC_MINISWHITE;
    if (frame_.layout == PixelLayout::BlackAndWhite) {
        std::fill_n(row, rowBytes(frame_.layout, frame_.width), 0);
        for (std::size_t x = 0; x < width; ++x)
            if ((s[x] != 0) != inverted) row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        return;
    }
    const int colours = componentsOf(frame_.layout);
    for (std::size_t x = 0; x < width; ++x, s += samples_) {
        const unsigned alpha = alpha_ >= 0 ? sample(s[alpha_]) : 255u;
        if (frame_.layout == PixelLayout::Indexed) {
            *row++ = static_cast<std::uint8_t>(s[0]);
            continue;
        }
        if (photometric_ == PHOTOMETRIC_PALETTE) {  // with alpha: the entry's colour
            const std::uint32_t entry = frame_.palette[std::min<std::size_t>(s[0], frame_.palette.size() - 1)];
            for (int c = 0; c < 3; ++c) *row++ = overWhite((entry >> (8 * c)) & 0xFF, alpha);
            continue;
        }
        for (int c = 0; c < colours; ++c) {
            unsigned level = sample(s[c]);
            unsigned paper = 255;
            if (frame_.layout == PixelLayout::Cmyk) paper = 0;
            if (frame_.layout == PixelLayout::Lab && c > 0) {
                paper = 128;
                if (photometric_ == PHOTOMETRIC_CIELAB)  // a* and b* signed
                    level = bits_ == 16 ? (static_cast<unsigned>(static_cast<std::int16_t>(s[c]) + 32768) + 128) / 257
                                        : static_cast<std::uint8_t>(s[c] ^ 0x80);
            }
            if (inverted) level = 255 - level;
            if (premultiplied_) {
                // The sample already holds its share: the paper shows through the rest.
                *row++ = static_cast<std::uint8_t>(std::min(255u, level + (paper * (255u - alpha) + 127) / 255));
            } else {
                *row++ = overPaper(level, alpha, paper);
            }
        }
    }
}

bool TiffDecoder::rgbaRow(std::uint8_t* row) {
    if (raster_.empty() || next_ >= bandTop_ + bandRows_) {
        bandTop_ = next_;
        bandRows_ = std::min(bandHeight_, frame_.height - next_);
        if (std::uint64_t(frame_.width) * bandRows_ * 4 > kMaxWholeBytes) return fail(kTooLargeWhole);
        raster_.assign(std::size_t(frame_.width) * bandRows_, 0);
        rgba_.row_offset = static_cast<int>(bandTop_);
        rgba_.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba_, raster_.data(), frame_.width, bandRows_)) return damaged();
    }
    // The library's pixels carry alpha premultiplied (opaque when the file has none).
    const std::uint32_t* p = raster_.data() + std::size_t(next_ - bandTop_) * frame_.width;
    for (std::uint32_t x = 0; x < frame_.width; ++x, ++p, row += 3) {
        const unsigned paper = 255u - TIFFGetA(*p);
        row[0] = static_cast<std::uint8_t>(std::min(255u, TIFFGetR(*p) + paper));
        row[1] = static_cast<std::uint8_t>(std::min(255u, TIFFGetG(*p) + paper));
        row[2] = static_cast<std::uint8_t>(std::min(255u, TIFFGetB(*p) + paper));
    }
    return true;
}

bool TiffDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    if (next_ == 0) library_.clear();  // what the setting up said, and survived
    if (reader_ == Reader::Rgba) {
        if (!rgbaRow(row)) return false;
    } else {
        if (!readSamples(next_)) return false;
        toLayout(row);
    }
    // Some codecs fill what they cannot decode and go on, saying so only to
    // the error handler: a damaged page is not converted unnoticed.
    if (!library_.empty()) return damaged();
    ++next_;
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openTiff(FileHandle file, std::string& error, Frames frames) {
    return started(std::make_unique<TiffDecoder>(std::move(file), frames), error);
}

}  // namespace platform::images
