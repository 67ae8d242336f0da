// BMP files, read by us: rows of 1, 4, 8, 16, 24 or 32 bits (colour tables,
// bit-field masks), either row order, and the run-length coded 4- and 8-bit
// ones. Every size is checked against the file before a row is read;
// uncompressed rows are read one at a time, run-length coded pictures are
// decoded whole (their rows come bottom first).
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

// One channel of a bit-field mask: where it sits and how wide it is.
struct Channel {
    unsigned shift = 0, bits = 0;
    // Finds the lowest set bit, then the length of the run above it: 0x7C00 gives shift 10 and run
    // 0x1F, so bits is 5. An empty mask is refused first, since the search for a set bit would not
    // end. A mask of all 32 bits skips the last test, because shifting by 32 is undefined.
    bool set(std::uint32_t mask) {
        if (!mask) return false;
        for (shift = 0; !(mask >> shift & 1); ++shift) {
        }
        const std::uint32_t run = mask >> shift;
        for (bits = 0; bits < 32 && (run >> bits & 1); ++bits) {
        }
        return bits < 32 ? (run >> bits) == 0 : true;  // contiguous
    }
    // Scales the channel to 0..255, rounding down: 16 of 5 bits becomes 16 * 255 / 31 = 131. The
    // product needs 64 bits when a channel is wide. Call it only after a successful set(), as a
    // width of 0 would divide by zero.
    std::uint8_t of(std::uint32_t pixel) const {
        const std::uint64_t top = (std::uint64_t(1) << bits) - 1;
        return static_cast<std::uint8_t>(((pixel >> shift) & top) * 255 / top);
    }
};

// start() reads and checks the headers and must succeed before nextRow(), which then hands out the
// rows from the top whatever order the file stores them in. A failure returns false with its
// reason in error_.
class BmpDecoder final : public ImageDecoder {
public:
    explicit BmpDecoder(FileHandle file) : file_(std::move(file)) {}
    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    bool fail(const char* why) {
        error_ = std::string("damaged BMP file: ") + why;
        return false;
    }
    bool decodeRuns();
    // A colour table may hold fewer entries than the depth can index; an index past its end gives
    // black.
    void colour(unsigned index, std::uint8_t* rgb) const {
        if (index < paletteCount_)
            std::copy_n(&palette_[index * 3], 3, rgb);
        else
            rgb[0] = rgb[1] = rgb[2] = 0;
    }

    FileHandle file_;
    unsigned bits_ = 0;
    bool bottomUp_ = true;
    std::uint64_t dataOffset_ = 0;
    std::size_t stride_ = 0;
    std::array<std::uint8_t, 256 * 3> palette_{};  // red, green, blue per entry
    unsigned paletteCount_ = 0;
    std::array<Channel, 3> channels_{};  // red, green, blue of 16 and 32 bits
    std::uint32_t next_ = 0;
    std::vector<std::uint8_t> row_;
    std::uint32_t runLength_ = 0;       // run-length coded: the size of the coded data
    std::vector<std::uint8_t> indices_;  // run-length coded: one index per pixel, top row first
};

bool BmpDecoder::start() {
    std::FILE* f = file_.get();
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return fail("its size cannot be read");
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    // Room for the file header, the longest header accepted and three masks. A small file may end
    // sooner, so the branches below compare got with what they need.
    std::uint8_t head[14 + 124 + 12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    if (got < 14 + 12) return fail("the header is cut short");
    dataOffset_ = u32(head + 10);
    const std::uint32_t headerSize = u32(head + 14);
    const std::uint8_t* h = head + 14;
    std::int64_t width = 0, height = 0;
    std::uint32_t compression = kRgb, colourCount = 0;
    unsigned entryBytes = 4;
    if (headerSize == 12) {  // the OS/2 core header
        width = u16(h + 4);
        height = u16(h + 6);
        bits_ = u16(h + 10);
        entryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (got < 14 + std::size_t(headerSize)) return fail("the header is cut short");
        width = static_cast<std::int32_t>(u32(h + 4));
        height = static_cast<std::int32_t>(u32(h + 8));
        bits_ = u16(h + 14);
        compression = u32(h + 16);
        size_.dpiX = dpiFromMetres(static_cast<std::int32_t>(u32(h + 24)));
        size_.dpiY = dpiFromMetres(static_cast<std::int32_t>(u32(h + 28)));
        colourCount = u32(h + 32);
    } else {
        return fail("unknown header size");
    }
    // A negative height means the top row is stored first. The 64-bit type lets even -2147483648
    // be negated.
    if (height < 0) {
        bottomUp_ = false;
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > 0xFFFFFFFFLL || height > 0xFFFFFFFFLL) return fail("no pixels");
    size_.width = static_cast<std::uint32_t>(width);
    size_.height = static_cast<std::uint32_t>(height);

    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (bits_ != 16 && bits_ != 32) return fail("bit-field masks on a depth that has none");
        // The masks follow a 40-byte header, or are part of a longer one.
        if (got < 14 + 40 + 12) return fail("the colour masks are cut short");
        for (int c = 0; c < 3; ++c)
            if (!channels_[c].set(u32(h + 40 + 4 * c))) return fail("a colour mask is empty or split");
    } else if (compression == kRle8 || compression == kRle4) {
        if (bits_ != (compression == kRle8 ? 8u : 4u) || !bottomUp_) return fail("run-length coding on a wrong depth");
        runLength_ = headerSize >= 40 ? u32(h + 20) : 0;
    } else if (compression != kRgb) {
        error_ = "BMP files of this compression cannot be converted";
        return false;
    } else if (bits_ == 16) {
        // Without masks, 16 bits are split 5-5-5 with the top bit unused; the 32-bit case below
        // ignores the top byte.
        channels_[0].set(0x7C00);
        channels_[1].set(0x03E0);
        channels_[2].set(0x001F);
    } else if (bits_ == 32) {
        channels_[0].set(0xFF0000);
        channels_[1].set(0x00FF00);
        channels_[2].set(0x0000FF);
    }
    // Must precede the code below and nextRow(), which shift by the depth and divide 8 by it.
    if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        return fail("unsupported bits per pixel");

    if (bits_ <= 8) {
        const unsigned most = 1u << bits_;
        // A count of zero, or one above what the depth can index, becomes the full table. At 8
        // bits that is 256 entries, exactly what palette_ holds.
        paletteCount_ = colourCount == 0 || colourCount > most ? most : colourCount;
        const std::uint64_t tableStart = 14 + std::uint64_t(headerSize) + (compression == kBitFields ? 12 : 0);
        if (tableStart + std::uint64_t(paletteCount_) * entryBytes > dataOffset_)
            return fail("the colour table overlaps the pixels");
        if (std::fseek(f, static_cast<long>(tableStart), SEEK_SET) != 0) return fail("the colour table is cut short");
        for (unsigned k = 0; k < paletteCount_; ++k) {
            std::uint8_t e[4];
            if (std::fread(e, 1, entryBytes, f) != entryBytes) return fail("the colour table is cut short");
            palette_[k * 3] = e[2];
            palette_[k * 3 + 1] = e[1];
            palette_[k * 3 + 2] = e[0];
        }
    }
    // Comes before the subtractions below, which would wrap around in unsigned arithmetic if the
    // offset lay past the end.
    if (dataOffset_ >= fileSize) return fail("the pixels are cut short");
    if (compression == kRle8 || compression == kRle4) {
        // A missing or too large size is replaced by the rest of the file. The result is nonzero,
        // as at least one byte remains, and nextRow() relies on that to tell coded pictures from
        // plain ones.
        if (runLength_ == 0 || runLength_ > fileSize - dataOffset_) runLength_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(fileSize - dataOffset_, 0xFFFFFFFFu));
        return true;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
    // bytes. The product below cannot overflow: the widest row, 2^33 - 4 bytes, times 2^31 rows is
    // still under 2^64.
    const std::uint64_t stride = (std::uint64_t(size_.width) * bits_ + 31) / 32 * 4;
    if (stride * size_.height > fileSize - dataOffset_) return fail("the pixels are cut short");
    stride_ = static_cast<std::size_t>(stride);
    row_.resize(stride_);
    return true;
}

// Runs of one index, literal runs, line ends, jumps and the end of the picture;
// pixels no code reaches keep index 0.
bool BmpDecoder::decodeRuns() {
    std::vector<std::uint8_t> coded(runLength_);
    if (fseeko(file_.get(), static_cast<off_t>(dataOffset_), SEEK_SET) != 0 ||
        std::fread(coded.data(), 1, coded.size(), file_.get()) != coded.size())
        return fail("the pixels cannot be read");
    const std::size_t width = size_.width;
    indices_.assign(width * size_.height, 0);
    const bool four = bits_ == 4;
    std::size_t x = 0, y = 0, at = 0;  // y counts from the bottom
    // Turns the picture over while writing, so y = 0 lands in the last row of indices_. Pixels
    // outside the picture are dropped, but x still advances; a run does not wrap to the next line.
    const auto put = [&](unsigned index) {
        if (x < width && y < size_.height) indices_[(size_.height - 1 - y) * width + x] = static_cast<std::uint8_t>(index);
        ++x;
    };
    while (at + 1 < coded.size() && y < size_.height) {
        const unsigned count = coded[at], value = coded[at + 1];
        at += 2;
        if (count > 0) {  // a run: one index, or two alternating in 4 bits
            for (unsigned k = 0; k < count; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 1 >= coded.size()) break;
            x += coded[at];
            y += coded[at + 1];
            at += 2;
        } else {  // literal indices, padded to whole 16-bit words
            // Five 4-bit indices take (5 + 1) / 2 = 3 bytes, and the position then moves on by 4
            // to skip the padding.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > coded.size()) break;
            for (unsigned k = 0; k < value; ++k) put(four ? (k % 2 ? coded[at + k / 2] & 15 : coded[at + k / 2] >> 4)
                                                          : coded[at + k]);
            at += (bytes + 1) / 2 * 2;
        }
    }
    // Without an end code the data is accepted only if its line ends or jumps have moved past the
    // top row.
    return y >= size_.height || fail("the run-length coded pixels are cut short");
}

bool BmpDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    if (runLength_ != 0) {
        if (indices_.empty() && !decodeRuns()) return false;
        const std::uint8_t* row = indices_.data() + std::size_t(next_++) * size_.width;
        for (std::uint32_t x = 0; x < size_.width; ++x, rgb += 3) colour(row[x], rgb);
        return true;
    }
    // In a picture of 10 rows stored bottom up, the first row asked for is stored row 9, hence the
    // seek before each read.
    const std::uint32_t stored = bottomUp_ ? size_.height - 1 - next_ : next_;
    ++next_;
    if (fseeko(file_.get(), static_cast<off_t>(dataOffset_ + std::uint64_t(stored) * stride_), SEEK_SET) != 0 ||
        std::fread(row_.data(), 1, stride_, file_.get()) != stride_)
        return fail("the pixels cannot be read");
    const std::uint8_t* p = row_.data();
    for (std::uint32_t x = 0; x < size_.width; ++x, rgb += 3) {
        if (bits_ <= 8) {
            // The leftmost pixel sits in the highest bits: with 1 bit per pixel, x = 10 is in byte
            // 1 at shift 8 - (2 + 1) = 5.
            const unsigned perByte = 8 / bits_;
            const unsigned shift = 8 - bits_ * (x % perByte + 1);
            colour((p[x / perByte] >> shift) & ((1u << bits_) - 1), rgb);
        } else if (bits_ == 24) {
            rgb[0] = p[x * 3 + 2];
            rgb[1] = p[x * 3 + 1];
            rgb[2] = p[x * 3];
        } else {
            const std::uint32_t pixel = bits_ == 16 ? u16(p + x * 2) : u32(p + x * 4);
            for (int c = 0; c < 3; ++c) rgb[c] = channels_[c].of(pixel);
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openBmp(FileHandle file, std::string& error) {
    return started(std::make_unique<BmpDecoder>(std::move(file)), error);
}

}  // namespace platform::images
