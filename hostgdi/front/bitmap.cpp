#include "hostgdi/front/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace hostgdi {
namespace {

// GDI's default palette: its 20 static colours, red in the low byte.
constexpr std::uint32_t kDefaultPalette[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Callers drop the false result with a comma and return nullopt; a null `error` just loses the
// reason.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// A colour of the masks (red, green, blue), each channel scaled to 8 bits.
std::uint32_t maskedColour(std::uint32_t value, const std::uint32_t* masks) {
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t mask = masks[k];
        if (!mask) continue;
        const int shift = std::countr_zero(mask), bits = std::popcount(mask);
        const std::uint32_t v = (value & mask) >> shift;
        // Narrow channels scale with rounding: 16 of a 5-bit channel gives (16 * 255 + 15) / 31 =
        // 132, and 31 gives 255. Wider ones keep their top 8 bits.
        const std::uint32_t c = bits >= 8 ? v >> (bits - 8) : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
        out |= c << (8 * k);
    }
    return out;
}

// Decodes run-length coded rows (8 or 4 bits a pixel, bottom row first)
// into `out`, rows of `stride` bytes; codes past `size` or pixels past the
// picture end the decoding (what was decoded stays, the rest is index 0).
void decodeRunLength(const unsigned char* in, std::size_t size, int bits, LONG width, LONG height,
                     std::size_t stride, unsigned char* out) {
    LONG x = 0, y = 0;
    auto put = [&](unsigned index) {
        // A pixel past the row's end is dropped and x stays put, so an overlong run is cut off
        // until a later code starts a new row. The 4-bit branch below ORs its half byte in, which
        // relies on `out` starting zeroed.
        if (x >= width || y >= height) return;
        unsigned char* row = out + stride * static_cast<std::size_t>(y);
        if (bits == 8)
            row[x] = static_cast<unsigned char>(index);
        else
            row[x / 2] |= static_cast<unsigned char>((index & 0xF) << (x % 2 ? 0 : 4));
        ++x;
    };
    std::size_t at = 0;
    while (at + 2 <= size && y < height) {
        const unsigned count = in[at], value = in[at + 1];
        at += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its value, high half first: count 3 with
            // value 0x12 writes 1, 2, 1.
            for (unsigned k = 0; k < count; ++k) put(bits == 8 ? value : (k % 2 ? value & 0xF : value >> 4));
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > size) break;
            // A move to the right and up; the pixels it skips keep index 0.
            x += in[at], y += in[at + 1];
            at += 2;
        } else {
            // Literal pixels: 5 of them at 4 bits take 3 bytes, and the padding then moves `at` on
            // by 4. The bytes are checked before any is read, and if the padding itself runs past
            // the end, the loop condition stops the decoding.
            const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
            if (at + bytes > size) break;
            for (unsigned k = 0; k < value; ++k)
                put(bits == 8 ? in[at + k] : (k % 2 ? in[at + k / 2] & 0xF : in[at + k / 2] >> 4));
            at += (bytes + 1) / 2 * 2;  // padded to a word
        }
    }
}

}  // namespace

Dib Dib::blank(LONG width, LONG height, int bitCount, bool topDown) {
    Dib d;
    d.width_ = width;
    d.height_ = height;
    d.bitCount_ = bitCount;
    d.topDown_ = topDown;
    if (bitCount == 16) d.masks_[0] = 0x7C00, d.masks_[1] = 0x3E0, d.masks_[2] = 0x1F;
    if (bitCount >= 24) d.masks_[0] = 0xFF0000, d.masks_[1] = 0xFF00, d.masks_[2] = 0xFF;
    // stride() is computed from width_ and bitCount_, so both must be set before this.
    d.own_.assign(d.stride() * static_cast<std::size_t>(height), 0);
    // Moving a Dib hands over the vector's buffer, so data_ stays valid in the moved-to bitmap.
    d.data_ = d.own_.data();
    return d;
}

std::optional<Dib> Dib::read(const unsigned char* info, std::size_t infoSize, const unsigned char* bits,
                             std::size_t bitsSize, std::uint32_t usage, bool copyBits, std::string* error,
                             bool allowCoded) {
    Dib d;
    if (!info || infoSize < 12) return fail(error, "bitmap header too short"), std::nullopt;
    const std::uint32_t headerSize = le32(info);
    std::uint32_t compression = BI_RGB, used = 0;
    std::int64_t height;
    std::size_t entrySize = 4;
    if (headerSize == 12) {  // BITMAPCOREHEADER
        d.width_ = le16(info + 4);
        height = le16(info + 6);
        d.bitCount_ = le16(info + 10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= infoSize) {
        d.width_ = static_cast<LONG>(le32(info + 4));
        height = static_cast<std::int32_t>(le32(info + 8));
        d.bitCount_ = le16(info + 14);
        compression = le32(info + 16);
        used = le32(info + 32);
    } else {
        return fail(error, "bitmap header does not fit"), std::nullopt;
    }
    if (headerSize > infoSize) return fail(error, "bitmap header does not fit"), std::nullopt;
    if (compression == BI_JPEG || compression == BI_PNG) {
        if (!allowCoded) return fail(error, "a JPEG or PNG bitmap where only rows can be"), std::nullopt;
        return readCoded(std::move(d), info, height, compression, bits, bitsSize, copyBits, error);
    }
    const int b = d.bitCount_;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return fail(error, "unsupported bits per pixel"), std::nullopt;
    const bool runLength = (compression == BI_RLE8 && b == 8) || (compression == BI_RLE4 && b == 4);
    if (compression != BI_RGB && !runLength && !(compression == BI_BITFIELDS && (b == 16 || b == 32)) &&
        !(compression == BI_ALPHABITFIELDS && (b == 16 || b == 32)))
        return fail(error, "unsupported bitmap compression"), std::nullopt;
    if (d.width_ <= 0 || height == 0 || height == INT32_MIN) return fail(error, "empty bitmap"), std::nullopt;
    d.topDown_ = height < 0;
    d.height_ = static_cast<LONG>(height < 0 ? -height : height);

    // Masks: inside a V4/V5 header, else right after a 40-byte header.
    std::size_t at = headerSize;
    if (b == 16) d.masks_[0] = 0x7C00, d.masks_[1] = 0x3E0, d.masks_[2] = 0x1F;
    if (b >= 24) d.masks_[0] = 0xFF0000, d.masks_[1] = 0xFF00, d.masks_[2] = 0xFF;
    if (compression != BI_RGB && !runLength) {
        const std::size_t count = compression == BI_ALPHABITFIELDS ? 4 : 3;
        const std::size_t from = headerSize >= 52 ? 40 : headerSize;
        if (from + 12 > infoSize) return fail(error, "bitmap masks do not fit"), std::nullopt;
        for (int k = 0; k < 3; ++k) d.masks_[k] = le32(info + from + 4 * k);
        if (headerSize < 52) at = headerSize + 4 * count;
        if (at > infoSize) return fail(error, "bitmap masks do not fit"), std::nullopt;
        if (!d.masks_[0] && !d.masks_[1] && !d.masks_[2]) return fail(error, "bitmap masks are empty"), std::nullopt;
    }
    // The colour table. One the header does not size (biClrUsed 0) may be
    // shorter than the depth allows: the entries the bitmap info holds are
    // taken and the indices past them are black, as the system draws them.
    std::size_t colours = 0;
    if (b <= 8) colours = used && used < (1u << b) ? used : 1u << b;
    else colours = used;  // an optional table of a deep bitmap, skipped
    const std::size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : entrySize;
    if (b <= 8 && used == 0 && usage != DIB_PAL_INDICES) {
        colours = std::min(colours, infoSize > at ? (infoSize - at) / entryBytes : 0);
        // No table at all is not a short one: every pixel would come out
        // black, where the system's own playback draws nothing.
        if (colours == 0) return fail(error, "colour table does not fit"), std::nullopt;
    }
    if (usage == DIB_PAL_INDICES) {
        // No table: the pixels index the device's palette (a monochrome
        // brush takes its two colours when it is drawn).
    } else if (usage == DIB_PAL_COLORS && b <= 8) {
        // 16-bit indices into the device context's palette, which is the
        // default palette unless one is selected.
        if (at + colours * 2 > infoSize) return fail(error, "colour table does not fit"), std::nullopt;
        for (std::size_t i = 0; i < colours; ++i) d.paletteIndices_.push_back(le16(info + at + 2 * i));
        d.usePalette(kDefaultPalette);
    } else {
        if (colours > (infoSize - at) / entrySize) return fail(error, "colour table does not fit"), std::nullopt;
        if (b <= 8)
            for (std::size_t i = 0; i < colours; ++i) {
                const unsigned char* q = info + at + i * entrySize;  // blue, green, red
                d.colours_.push_back(q[2] | q[1] << 8 | std::uint32_t(q[0]) << 16);
            }
    }
    if (d.width_ > kMaxBitmapSide || d.height_ > kMaxBitmapSide) {
        // Past the limit, unless its bits could not be there anyway.
        const bool fits = runLength || double(d.stride()) * d.height_ <= double(bitsSize);
        return fail(error, fits ? kBitmapTooLarge : "bitmap bits do not fit"), std::nullopt;
    }
    const std::uint64_t need = static_cast<std::uint64_t>(d.stride()) * d.height_;
    if (runLength) {
        // Coded rows are always bottom-up; decoded, they take their full size.
        if (!bits || d.topDown_) return fail(error, "run-length bitmap without bottom-up rows"), std::nullopt;
        if (need > kMaxDecodedBytes) return fail(error, kBitmapTooLarge), std::nullopt;
        d.own_.assign(need, 0);
        decodeRunLength(bits, bitsSize, b, d.width_, d.height_, d.stride(), d.own_.data());
        d.data_ = d.own_.data();
        return d;
    }
    if (!bits || need > bitsSize) return fail(error, "bitmap bits do not fit"), std::nullopt;
    d.keepBits(bits, need, copyBits);
    return d;
}

void Dib::keepBits(const unsigned char* bits, std::size_t n, bool copy) {
    if (copy) {
        own_.assign(bits, bits + n);
        data_ = own_.data();
    } else {
        data_ = bits;
    }
}

std::optional<Dib> Dib::readCoded(Dib d, const unsigned char* info, std::int64_t height, std::uint32_t compression,
                                  const unsigned char* bits, std::size_t bitsSize, bool copyBits, std::string* error) {
    if (d.width_ <= 0 || height == 0 || height == INT32_MIN) return fail(error, "empty bitmap"), std::nullopt;
    d.height_ = static_cast<LONG>(height < 0 ? -height : height);
    d.topDown_ = true;  // a picture's first row is its top
    if (d.width_ > kMaxBitmapSide || d.height_ > kMaxBitmapSide) return fail(error, kBitmapTooLarge), std::nullopt;
    // The file's length: biSizeImage, which must lie inside the bits; the
    // whole of the bits without it.
    const std::uint32_t declared = le32(info + 20);
    if (declared > bitsSize) return fail(error, "bitmap bits do not fit"), std::nullopt;
    const std::size_t size = declared ? declared : bitsSize;
    if (!bits || size == 0) return fail(error, "a JPEG or PNG bitmap without its data"), std::nullopt;
    d.coding_ = compression;
    d.codedSize_ = size;
    d.keepBits(bits, size, copyBits);
    return d;
}

std::span<const std::uint32_t> defaultPalette() { return kDefaultPalette; }

void Dib::usePalette(std::span<const std::uint32_t> palette) {
    // The indices are kept, so the colours can be rebuilt for another palette. An empty palette
    // changes nothing, as there would be no first entry to fall back on.
    if (paletteIndices_.empty() || palette.empty()) return;
    colours_.clear();
    for (std::uint16_t index : paletteIndices_) colours_.push_back(index < palette.size() ? palette[index] : palette[0]);
}

const unsigned char* Dib::row(LONG y) const {
    // In a bottom-up bitmap of 3 rows, picture row 0 is stored row 2. y is not checked and must
    // lie in [0, height).
    const LONG stored = topDown_ ? y : height_ - 1 - y;
    return data_ + stride() * static_cast<std::size_t>(stored);
}

unsigned char* Dib::mutableRow(LONG y) {
    // Pointers obtained from row() before this copy still refer to the borrowed bits and will not
    // show later writes.
    if (own_.empty() || data_ != own_.data()) {  // write into a copy of borrowed bits
        own_.assign(data_, data_ + stride() * static_cast<std::size_t>(height_));
        data_ = own_.data();
    }
    return own_.data() + (row(y) - data_);
}

std::uint32_t Dib::pixel(LONG x, LONG y, bool withAlpha) const {
    const unsigned char* r = row(y);
    // The table may be shorter than the pixel range, or absent for DIB_PAL_INDICES; indices past
    // its end read as black.
    auto entry = [&](unsigned i) { return i < colours_.size() ? colours_[i] : 0u; };
    switch (bitCount_) {
        case 1: return entry((r[x / 8] >> (7 - x % 8)) & 1);
        case 4: return entry(x % 2 ? r[x / 2] & 0xF : r[x / 2] >> 4);
        case 8: return entry(r[x]);
        case 16: return maskedColour(le16(r + 2 * x), masks_);
        case 24: return r[3 * x + 2] | r[3 * x + 1] << 8 | std::uint32_t(r[3 * x]) << 16;
        default: {
            const std::uint32_t v = le32(r + 4 * x);
            // Alpha is the raw top byte of the pixel, whatever the masks say.
            return maskedColour(v, masks_) | (withAlpha ? v & 0xFF000000 : 0);
        }
    }
}

namespace {

ULONG formatOf(int bitCount) {
    switch (bitCount) {
        case 1: return BMF_1BPP;
        case 4: return BMF_4BPP;
        case 8: return BMF_8BPP;
        case 16: return BMF_16BPP;
        case 24: return BMF_24BPP;
        default: return BMF_32BPP;
    }
}

}  // namespace

DibSurface::DibSurface(const Dib& dib) {
    if (dib.coding() == BI_JPEG || dib.coding() == BI_PNG) {
        xlate_ = std::make_unique<HostXlate>(0xFF0000u, 0xFF00u, 0xFFu);
        const std::span<const std::uint8_t> file = dib.codedBytes();
        handle_ = createCodedSurface(SIZEL{dib.width(), dib.height()}, dib.coding() == BI_JPEG ? BMF_JPEG : BMF_PNG,
                                     file.data(), static_cast<ULONG>(file.size()));
        surface_ = handle_ ? engineSurface(handle_) : nullptr;
        return;
    }
    if (dib.bitCount() <= 8) {
        std::vector<ULONG> table(dib.colours().begin(), dib.colours().end());
        table.resize(std::size_t{1} << dib.bitCount(), 0);
        xlate_ = std::make_unique<HostXlate>(std::move(table));
    } else {
        xlate_ = std::make_unique<HostXlate>(dib.masks()[0], dib.masks()[1], dib.masks()[2]);
    }
    // The surface lends the bitmap's bits; the driver only reads them.
    auto* bits = const_cast<unsigned char*>(dib.row(dib.topDown() ? 0 : dib.height() - 1));
    HBITMAP h = EngCreateBitmap(SIZEL{dib.width(), dib.height()}, static_cast<LONG>(dib.stride()),
                                formatOf(dib.bitCount()), dib.topDown() ? BMF_TOPDOWN : 0, bits);
    handle_ = reinterpret_cast<HSURF>(h);
    surface_ = handle_ ? engineSurface(handle_) : nullptr;
}

DibSurface::~DibSurface() {
    if (handle_) EngDeleteSurface(handle_);
}

}  // namespace hostgdi
