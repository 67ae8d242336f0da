// BMP files, and DIB files (the same without the file header), read by us:
// the Windows headers of every version and OS/2's, rows of 1, 2, 4, 8, 16,
// 24 or 32 bits (colour tables, bit-field masks with alpha shown over
// white), either row order, and the run-length coded 4- and 8-bit ones.
// Every size is checked against the file before a row is read; uncompressed
// rows are read one at a time from the top, run-length coded ones decoded a
// row at a time in the order they are stored.
#include "platform/host/image_formats.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace platform::images {

namespace {

// Reads little-endian values byte by byte, so the address need not be aligned. The top byte is
// widened first because 0x80 shifted by 24 does not fit an int.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr std::size_t kFileHeader = 14, kLongestHeader = 124;

// One channel of a bit-field mask: where it sits and how wide it is.
struct Channel {
    unsigned shift = 0, bits = 0;
    // False for a mask that is not one run of bits; an empty mask is a
    // channel of no bits (read as 0).
    bool set(std::uint32_t mask) {
        shift = bits = 0;
        if (!mask) return true;
        for (; !(mask >> shift & 1); ++shift) {
        }
        const std::uint32_t run = mask >> shift;
        for (; bits < 32 && (run >> bits & 1); ++bits) {
        }
        return bits == 32 || (run >> bits) == 0;
    }
    // Narrow channels to 8 bits by repeating their bits (5 bits abcde give
    // abcdeabc), as readers of 16-bit bitmaps do; wide ones keep their top 8.
    std::uint8_t of(std::uint32_t pixel) const {
        if (!bits) return 0;
        const std::uint32_t value = static_cast<std::uint32_t>((pixel >> shift) & ((std::uint64_t(1) << bits) - 1));
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        std::uint32_t wide = 0;
        unsigned filled = 0;
        for (; filled < 8; filled += bits) wide = wide << bits | value;
        return static_cast<std::uint8_t>(wide >> (filled - 8));
    }
};

class BmpDecoder final : public ImageDecoder {
public:
    BmpDecoder(FileHandle file, bool dib) : file_(std::move(file)), dib_(dib) {}
    bool start();
    bool nextRow(std::uint8_t* row) override;

private:
    bool fail(const char* why) {
        error_ = std::string(dib_ ? "damaged DIB file: " : "damaged BMP file: ") + why;
        return false;
    }
    bool readHeader(std::uint64_t fileSize);
    bool readMasks(const std::uint8_t* h, std::uint32_t headerSize, std::size_t got, std::uint32_t compression);
    bool readPalette(std::uint64_t tableStart, std::uint32_t colourCount, unsigned entryBytes);
    bool runRow(std::uint8_t* indices);
    int codedByte();
    void choosePaletteLayout();
    bool anyAlpha();

    FileHandle file_;
    bool dib_;
    unsigned bits_ = 0;
    bool bottomUp_ = true;
    bool runs_ = false;  // run-length coded
    std::uint64_t dataOffset_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint32_t> palette_;  // as the file gives it
    bool invertBits_ = false;             // a white-on-black two-colour table
    std::array<Channel, 4> channels_{};   // red, green, blue, alpha of 16 and 32 bits
    bool alpha_ = false;
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> row_;
    // Run-length coding: bytes of coded data left, rows still to be given
    // blank after a jump, the column a jump moved to, the end of the picture.
    std::uint64_t codedLeft_ = 0;
    std::uint32_t blankRows_ = 0;
    std::size_t carryColumn_ = 0;
    bool ended_ = false;
};

bool BmpDecoder::start() {
    std::FILE* f = file_.get();
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return fail("its size cannot be read");
    if (!readHeader(static_cast<std::uint64_t>(st.st_size))) return false;
    if (runs_) {
        frame_.orientation = bottomUp_ ? 4 : 1;  // given in the order stored
        return true;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t stride = (std::uint64_t(frame_.width) * bits_ + 31) / 32 * 4;
    if (dataOffset_ > fileSize || stride * frame_.height > fileSize - dataOffset_) return fail("the pixels are cut short");
    stride_ = static_cast<std::size_t>(stride);
    return true;
}

bool BmpDecoder::readHeader(std::uint64_t fileSize) {
    std::FILE* f = file_.get();
    const std::size_t base = dib_ ? 0 : kFileHeader;
    std::uint8_t head[kFileHeader + kLongestHeader + 16] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    if (got < base + 12) return fail("the header is cut short");
    const std::uint8_t* h = head + base;
    const std::uint32_t headerSize = u32(h);
    if (headerSize < 12 || headerSize > kLongestHeader) return fail("unknown header size");
    if (got < base + headerSize) return fail("the header is cut short");
    std::int64_t width = 0, height = 0;
    std::uint32_t compression = kRgb, colourCount = 0;
    unsigned entryBytes = 4;
    if (headerSize == 12) {  // OS/2 1.x
        width = u16(h + 4);
        height = u16(h + 6);
        bits_ = u16(h + 10);
        entryBytes = 3;
    } else if (headerSize >= 16) {
        // Windows' headers, and OS/2 2.x's (16 to 64 bytes, cut where the
        // writer liked): the fields past the header's size are zero.
        std::uint8_t fields[kLongestHeader] = {};
        std::copy_n(h, headerSize, fields);
        width = static_cast<std::int32_t>(u32(fields + 4));
        height = static_cast<std::int32_t>(u32(fields + 8));
        bits_ = u16(fields + 14);
        compression = u32(fields + 16);
        frame_.dpiX = dpiFromMetres(static_cast<std::int32_t>(u32(fields + 24)));
        frame_.dpiY = dpiFromMetres(static_cast<std::int32_t>(u32(fields + 28)));
        colourCount = u32(fields + 32);
        const bool os2 = headerSize == 16 || headerSize == 64;
        if (os2 && compression >= kBitFields) {  // OS/2's Huffman and 24-bit runs
            error_ = "OS/2 BMP files of this compression cannot be converted";
            return false;
        }
    } else {
        return fail("unknown header size");
    }
    if (height < 0) {
        bottomUp_ = false;
        height = -height;
    }
    if (width <= 0 || height <= 0) return fail("no pixels");
    frame_.width = static_cast<std::uint32_t>(width);
    frame_.height = static_cast<std::uint32_t>(height);

    runs_ = compression == kRle8 || compression == kRle4;
    if (runs_ && bits_ != (compression == kRle8 ? 8u : 4u)) return fail("run-length coding on a wrong depth");
    if (compression != kRgb && !runs_ && compression != kBitFields && compression != kAlphaBitFields) {
        error_ = std::string(dib_ ? "DIB" : "BMP") + " files of this compression cannot be converted";
        return false;
    }
    if (bits_ != 1 && bits_ != 2 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        return fail("unsupported bits per pixel");
    if (!readMasks(h, headerSize, got - base, compression)) return false;

    // The masks of a 40-byte header follow it.
    const std::uint64_t masks =
        headerSize == 40 ? (compression == kBitFields ? 12 : compression == kAlphaBitFields ? 16 : 0) : 0;
    const std::uint64_t tableStart = base + std::uint64_t(headerSize) + masks;
    dataOffset_ = dib_ ? tableStart : u32(head + 10);
    if (bits_ <= 8 && !readPalette(tableStart, colourCount, entryBytes)) return false;
    if (dataOffset_ >= fileSize) return fail("the pixels are cut short");
    if (runs_) codedLeft_ = fileSize - dataOffset_;
    if (bits_ > 8) frame_.layout = PixelLayout::Rgb;
    return true;
}

bool BmpDecoder::readMasks(const std::uint8_t* h, std::uint32_t headerSize, std::size_t got, std::uint32_t compression) {
    if (bits_ != 16 && bits_ != 32) return compression != kBitFields && compression != kAlphaBitFields
                                               ? true
                                               : fail("bit-field masks on a depth that has none");
    std::uint32_t masks[4] = {};
    if (compression == kBitFields || compression == kAlphaBitFields) {
        const std::size_t count = compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
        if (got < 40 + 4 * count) return fail("the colour masks are cut short");
        for (std::size_t c = 0; c < count; ++c) masks[c] = u32(h + 40 + 4 * c);
    } else if (bits_ == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    for (int c = 0; c < 4; ++c)
        if (!channels_[c].set(masks[c])) return fail("a colour mask is split");
    alpha_ = channels_[3].bits > 0;
    return true;
}

bool BmpDecoder::readPalette(std::uint64_t tableStart, std::uint32_t colourCount, unsigned entryBytes) {
    const std::uint32_t most = 1u << bits_;
    std::uint64_t count = colourCount == 0 || colourCount > most ? most : colourCount;
    if (dib_) {
        dataOffset_ = tableStart + count * entryBytes;
    } else if (tableStart + count * entryBytes > dataOffset_) {
        // A table longer than its room (OS/2 files with short tables): the
        // entries that fit.
        count = dataOffset_ > tableStart ? (dataOffset_ - tableStart) / entryBytes : 0;
        if (count == 0) return fail("the colour table overlaps the pixels");
    }
    if (fseeko(file_.get(), static_cast<off_t>(tableStart), SEEK_SET) != 0) return fail("the colour table is cut short");
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint8_t e[4];
        if (std::fread(e, 1, entryBytes, file_.get()) != entryBytes) return fail("the colour table is cut short");
        palette_.push_back(paletteEntry(e[2], e[1], e[0]));
    }
    choosePaletteLayout();
    return true;
}

// Black and white stays so; other tables are the frame's palette, an entry
// for every index the depth can hold (black past the file's table).
void BmpDecoder::choosePaletteLayout() {
    if (bits_ == 1 && !runs_ && palette_.size() == 2 &&
        ((palette_[0] == 0 && palette_[1] == 0xFFFFFF) || (palette_[0] == 0xFFFFFF && palette_[1] == 0))) {
        frame_.layout = PixelLayout::BlackAndWhite;
        invertBits_ = palette_[0] != 0;
        return;
    }
    frame_.layout = PixelLayout::Indexed;
    frame_.palette = palette_;
    frame_.palette.resize(std::size_t{1} << bits_, 0);
}

int BmpDecoder::codedByte() {
    if (codedLeft_ == 0) return -1;
    --codedLeft_;
    return std::fgetc(file_.get());
}

// One stored row of indices: runs of one index, literal runs, the line's
// end, jumps and the picture's end; pixels no code reaches keep index 0.
bool BmpDecoder::runRow(std::uint8_t* indices) {
    const std::size_t width = frame_.width;
    std::fill_n(indices, width, 0);
    if (blankRows_ > 0) {
        --blankRows_;
        return true;
    }
    if (ended_) return true;
    if (next_ == 0 && fseeko(file_.get(), static_cast<off_t>(dataOffset_), SEEK_SET) != 0)
        return fail("the pixels cannot be read");
    const bool four = bits_ == 4;
    std::size_t x = carryColumn_;
    carryColumn_ = 0;
    const auto put = [&](unsigned index) {
        if (x < width) indices[x] = static_cast<std::uint8_t>(index);
        ++x;
    };
    for (;;) {
        const int count = codedByte(), value = codedByte();
        if (count < 0 || value < 0) return fail("the run-length coded pixels are cut short");
        if (count > 0) {  // a run: one index, or two alternating in 4 bits
            for (int k = 0; k < count; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : unsigned(value));
        } else if (value == 0) {
            return true;
        } else if (value == 1) {
            ended_ = true;
            return true;
        } else if (value == 2) {
            const int right = codedByte(), down = codedByte();
            if (right < 0 || down < 0) return fail("the run-length coded pixels are cut short");
            x += static_cast<std::size_t>(right);
            if (down > 0) {
                blankRows_ = static_cast<std::uint32_t>(down - 1);
                carryColumn_ = x;
                return true;
            }
        } else {  // literal indices, padded to whole 16-bit words
            const int bytes = four ? (value + 1) / 2 : value;
            int byte = 0;
            for (int k = 0; k < value; ++k) {
                if (!four || k % 2 == 0) {
                    byte = codedByte();
                    if (byte < 0) return fail("the run-length coded pixels are cut short");
                }
                put(four ? (k % 2 ? byte & 15 : byte >> 4) : unsigned(byte));
            }
            if (bytes % 2 && codedByte() < 0) return fail("the run-length coded pixels are cut short");
        }
    }
}

// Writers that know no alpha leave it 0 under a mask: a picture that is
// transparent all over is taken as opaque, as other readers take it.
bool BmpDecoder::anyAlpha() {
    row_.resize(stride_);
    if (fseeko(file_.get(), static_cast<off_t>(dataOffset_), SEEK_SET) != 0) return true;
    for (std::uint32_t y = 0; y < frame_.height; ++y) {
        if (std::fread(row_.data(), 1, stride_, file_.get()) != stride_) return true;
        for (std::uint32_t x = 0; x < frame_.width; ++x) {
            const std::uint32_t pixel = bits_ == 16 ? u16(row_.data() + x * 2) : u32(row_.data() + x * 4);
            if (channels_[3].of(pixel) != 0) return true;
        }
    }
    return false;
}

bool BmpDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    if (next_ == 0 && alpha_ && !runs_) alpha_ = anyAlpha();
    if (runs_) {
        if (!runRow(row)) return false;
        ++next_;
        return true;
    }
    const std::uint32_t stored = bottomUp_ ? frame_.height - 1 - next_ : next_;
    ++next_;
    row_.resize(stride_);
    if (fseeko(file_.get(), static_cast<off_t>(dataOffset_ + std::uint64_t(stored) * stride_), SEEK_SET) != 0 ||
        std::fread(row_.data(), 1, stride_, file_.get()) != stride_)
        return fail("the pixels cannot be read");
    const std::uint8_t* p = row_.data();
    const std::uint32_t width = frame_.width;
    if (frame_.layout == PixelLayout::BlackAndWhite) {
        const std::size_t n = rowBytes(frame_.layout, width);
        for (std::size_t k = 0; k < n; ++k) row[k] = invertBits_ ? static_cast<std::uint8_t>(~p[k]) : p[k];
        return true;
    }
    if (bits_ <= 8) {
        const unsigned perByte = 8 / bits_;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned shift = 8 - bits_ * (x % perByte + 1);
            row[x] = static_cast<std::uint8_t>((p[x / perByte] >> shift) & ((1u << bits_) - 1));
        }
        return true;
    }
    for (std::uint32_t x = 0; x < width; ++x, row += 3) {
        if (bits_ == 24) {
            row[0] = p[x * 3 + 2];
            row[1] = p[x * 3 + 1];
            row[2] = p[x * 3];
            continue;
        }
        const std::uint32_t pixel = bits_ == 16 ? u16(p + x * 2) : u32(p + x * 4);
        const unsigned alpha = alpha_ ? channels_[3].of(pixel) : 255u;
        for (int c = 0; c < 3; ++c) row[c] = overWhite(channels_[c].of(pixel), alpha);
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openBmp(FileHandle file, std::string& error, bool dib) {
    return started(std::make_unique<BmpDecoder>(std::move(file), dib), error);
}

}  // namespace platform::images
