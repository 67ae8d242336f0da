/*
 * Reads a PNG in two stages. The first walks the chunks once, checks each and records where the
 * image data lies, without inflating it; the second takes that header and inflates the recorded
 * spans as rows are asked for. A row passes from the inflater through the filter undoing to the
 * conversion into engine samples, and each step relies on the state the row before it left, so
 * rows come only in order. An interlaced image is gathered complete on the first row request and
 * then served from memory. The first failure is kept and ends the decoding.
 */
#include "engine/image/png_decoder.h"

#include "engine/image/png_filters.h"

#include "platform/big_endian.h"
#include "platform/image_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Returns false so that a check can set its reason and leave in one expression; `why` may be null,
// and the reason is then dropped.
bool fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

// Samples stored per pixel. Grey and palette images take the default, one sample each.
int channelsOf(std::int32_t colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

bool validDepth(std::int32_t colourType, std::int32_t depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

bool letters(const std::uint8_t* type) {
    for (int k = 0; k < 4; ++k)
        if (!((type[k] >= 'A' && type[k] <= 'Z') || (type[k] >= 'a' && type[k] <= 'z'))) return false;
    return true;
}

bool is(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// The walk over the chunks, each one checked where it stands.
class ChunkWalker {
public:
    ChunkWalker(const std::uint8_t* data, std::size_t size) : in_(data, size) {}

    std::optional<PngHeader> walk(std::string* why) {
        if (!run(why)) return std::nullopt;
        return header_;
    }

private:
    // Returns true only on reaching IEND. Bytes after that chunk are not looked at.
    bool run(std::string* why) {
        if (in_.size() < 8 || std::memcmp(in_.data(), kSignature, 8) != 0) return fail(why, "not PNG data");
        // `at` stands on a chunk's length field: 4 bytes of length, 4 of type, the data, then 4 of
        // CRC. A header of 13 data bytes at 8 puts the next chunk at 8 + 12 + 13 = 33.
        for (std::size_t at = 8;;) {
            const auto length = in_.u32(at);
            if (!length || !in_.has(at + 4, 4)) return fail(why, "the PNG data ends before its end chunk");
            // The limit on the length also keeps 4 + *length from wrapping in the checksum below:
            // at most 0x80000003. The last 4 bytes asked for are the CRC, so it can be read
            // without another check.
            if (*length > 0x7FFFFFFFu || !in_.has(at + 8, std::size_t{*length} + 4))
                return fail(why, "a PNG chunk runs past the data");
            const std::uint8_t* type = in_.data() + at + 4;
            if (!letters(type)) return fail(why, "a PNG chunk of an invalid type");
            // The CRC covers the type and the data but not the length field, hence the start at
            // `type` and the 4 added.
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(4 + *length));
            if (crc != *in_.u32(at + 8 + *length)) return fail(why, "a PNG chunk whose checksum is wrong");
            const velmo::BigEndianReader chunk(in_.data() + at + 8, *length);
            // The width doubles as the mark that the header was read: it starts at 0, and ihdr
            // refuses a width of 0.
            if (!header_.width && !is(type, "IHDR")) return fail(why, "a PNG file that does not begin with its header");
            if (is(type, "IEND")) return !header_.data.empty() ? true : fail(why, "a PNG file without image data");
            // The offset handed on counts from the start of the file, because the decoder later
            // finds the image data by it.
            if (!chunkOf(type, chunk, at + 8, why)) return false;
            at += 12 + std::size_t{*length};
        }
    }

    bool chunkOf(const std::uint8_t* type, const velmo::BigEndianReader& c, std::size_t offset, std::string* why) {
        const bool afterData = !header_.data.empty();
        if (is(type, "IDAT")) {
            // All IDAT chunks must follow one another, as they hold a single zlib stream. Any
            // other chunk in between clears lastWasData_, so a later IDAT fails here.
            if (afterData && !lastWasData_) return fail(why, "PNG image data in pieces apart");
            if (header_.colourType == 3 && header_.palette.empty())
                return fail(why, "a PNG palette image without a palette");
            header_.data.push_back({offset, c.size()});
            lastWasData_ = true;
            return true;
        }
        lastWasData_ = false;
        if (is(type, "IHDR")) return ihdr(c, why);
        if (is(type, "PLTE")) return afterData ? fail(why, "a PNG palette after the image data") : plte(c, why);
        if (is(type, "tRNS")) return afterData ? fail(why, "a PNG transparency after the image data") : trns(c, why);
        // An upper-case first letter marks a chunk as critical: the image cannot be shown
        // correctly without understanding it. A lower-case one may be skipped.
        if (type[0] >= 'A' && type[0] <= 'Z') return fail(why, "a PNG chunk that must be known and is not");
        return true;  // ancillary: gamma, profiles, text, times...
    }

    bool ihdr(const velmo::BigEndianReader& c, std::string* why) {
        if (header_.width) return fail(why, "a second PNG header");
        // Two 4-byte sides and five single bytes make 13, so with this size settled the reads
        // below stay inside the chunk.
        if (c.size() != 13) return fail(why, "a PNG header of the wrong size");
        const std::uint32_t width = *c.u32(0), height = *c.u32(4);
        const std::uint8_t* f = c.data() + 8;  // depth, colour type, compression, filter, interlace
        if (width == 0 || height == 0) return fail(why, "a PNG image of no pixels");
        // Compared while still unsigned, so that a side above the signed range is refused before
        // the casts below could turn it negative.
        if (width > std::uint32_t(kMaxPngSide) || height > std::uint32_t(kMaxPngSide))
            return fail(why, "a PNG image larger than 65535 pixels a side");
        if (!validDepth(f[1], f[0])) return fail(why, "a PNG colour type and depth that do not go together");
        // Compression and filter method have only the value 0; interlace is 0 for none or 1 for
        // Adam7.
        if (f[2] != 0 || f[3] != 0 || f[4] > 1) return fail(why, "a PNG method that is not defined");
        header_.width = static_cast<std::int32_t>(width);
        header_.height = static_cast<std::int32_t>(height);
        header_.bitDepth = f[0];
        header_.colourType = f[1];
        header_.interlaced = f[4] == 1;
        return true;
    }

    bool plte(const velmo::BigEndianReader& c, std::string* why) {
        if (!header_.palette.empty()) return fail(why, "a second PNG palette");
        const int type = header_.colourType;
        if (type == 0 || type == 4) return fail(why, "a palette in a PNG grey image");
        const std::size_t entries = c.size() / 3;
        if (c.size() % 3 != 0 || entries == 0 || entries > 256) return fail(why, "a PNG palette of the wrong size");
        // Depth 2, for example, can index 1 << 2 = 4 colours, so a fifth entry could never be
        // used.
        if (type == 3 && entries > (std::size_t{1} << header_.bitDepth))
            return fail(why, "a PNG palette longer than its indices reach");
        for (std::size_t k = 0; k < entries; ++k) {
            const std::uint8_t* rgb = c.data() + 3 * k;
            // The bytes 0x10, 0x20, 0x30 become 0x302010.
            header_.palette.push_back(rgb[0] | rgb[1] << 8 | std::uint32_t(rgb[2]) << 16);
        }
        if (type != 3) header_.palette.clear();  // a suggestion for screens of few colours; not needed
        return true;
    }

    bool trns(const velmo::BigEndianReader& c, std::string* why) {
        switch (header_.colourType) {
            case 0:
                if (c.size() != 2) return fail(why, "a PNG transparency of the wrong size");
                header_.transparentGrey = *c.u16(0);
                return true;
            case 2:
                if (c.size() != 6) return fail(why, "a PNG transparency of the wrong size");
                // Red sits in bits 32 to 47, green in 16 to 31, blue in 0 to 15. convertRow builds
                // its key the same way, so the two layouts must change together.
                header_.transparentRgb =
                    std::uint64_t{*c.u16(0)} << 32 | std::uint64_t{*c.u16(2)} << 16 | std::uint64_t{*c.u16(4)};
                return true;
            case 3:
                // The palette must have come first. Fewer alphas than entries are allowed;
                // samplePalette takes the missing ones as opaque.
                if (header_.palette.empty() || c.size() > header_.palette.size())
                    return fail(why, "a PNG transparency longer than its palette");
                header_.alphas.assign(c.data(), c.data() + c.size());
                return true;
            default: return fail(why, "a PNG transparency in an image with alpha");
        }
    }

    velmo::BigEndianReader in_;
    PngHeader header_;
    bool lastWasData_ = false;
};

// Undoes a row's filter in place; false for a filter type PNG does not have.
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* up, std::size_t n, std::size_t pixel) {
    // Tested before the cast, so that only the five defined filters reach guess.
    if (type > png::kPaeth) return false;
    const auto kind = static_cast<png::Filter>(type);
    for (std::size_t k = 0; k < n; ++k) {
        const bool inside = k >= pixel;
        // Works left to right because the left neighbour must already be restored, and `up` must
        // be a restored row too. The sum wraps at 256: a stored 200 with a guess of 100 gives 300,
        // kept as 44.
        row[k] = static_cast<std::uint8_t>(row[k] + png::guess(kind, inside ? row[k - pixel] : 0, up[k],
                                                                inside ? up[k - pixel] : 0));
    }
    return true;
}

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
std::size_t packedBytes(std::size_t pixels, std::size_t bits) { return (pixels * bits + 7) / 8; }

// Sample `x` of `bits` bits (below 8) of a packed row.
unsigned packedSample(const std::uint8_t* row, std::size_t x, int bits) {
    // The leftmost sample lies in the highest bits. For x = 3 at 2 bits, bit is 6 and the shift 8
    // - 2 - 6 = 0, which gives the lowest two bits of the first byte. Depths 1, 2 and 4 divide 8,
    // so a sample never straddles two bytes.
    const std::size_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

}  // namespace

std::int32_t PngHeader::sampleBits() const {
    if (colourType == 3 || (colourType == 0 && bitDepth < 8)) return bitDepth;
    return colourType == 0 || colourType == 4 ? 8 : 24;
}

bool PngHeader::indexed() const { return colourType == 3 || (colourType == 0 && bitDepth < 8); }

std::vector<std::uint32_t> PngHeader::samplePalette() const {
    if (!indexed()) return {};
    // Every index the depth can hold has a colour: those past the palette black.
    std::vector<std::uint32_t> out(std::size_t{1} << bitDepth, 0);
    // The highest index, which grey maps to 255: at depth 2 it is 3, and the levels come out as 0,
    // 85, 170 and 255.
    const unsigned top = (1u << bitDepth) - 1;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (colourType == 0) {
            // The transparent grey level is shown as the paper, so its entry becomes white.
            const unsigned v = static_cast<unsigned>(transparentGrey && *transparentGrey == k ? 255 : k * 255 / top);
            out[k] = v | v << 8 | v << 16;
        } else if (k < palette.size()) {
            const unsigned alpha = k < alphas.size() ? alphas[k] : 255;
            const std::uint32_t c = palette[k];
            out[k] = platform::overWhite(c & 0xFF, alpha) | platform::overWhite((c >> 8) & 0xFF, alpha) << 8 |
                     std::uint32_t(platform::overWhite((c >> 16) & 0xFF, alpha)) << 16;
        }
    }
    return out;
}

std::optional<PngHeader> readPngHeader(const std::uint8_t* data, std::size_t size, std::string* why) {
    // The comma sets the reason first, then yields the empty result.
    if (!data) return fail(why, "no PNG data"), std::nullopt;
    return ChunkWalker(data, size).walk(why);
}

// zlib's inflate over the image data chunks one after the other.
struct PngDecoder::Inflater {
    // Zeroed members matter: null allocators make zlib use its own, and no waiting input makes the
    // first read fetch a chunk.
    z_stream z{};
    // Set only once inflateInit has succeeded, so that the destructor never ends a stream that was
    // not begun.
    bool open = false;
    bool ended = false;
    std::size_t nextChunk = 0;

    ~Inflater() {
        if (open) inflateEnd(&z);
    }

    // Exactly n bytes; false when the data ends first or is damaged.
    bool read(const std::uint8_t* file, const std::vector<PngChunkSpan>& chunks, std::uint8_t* out, std::size_t n) {
        // Only the output is set anew. Input left over from the last call stays in `z`, since row
        // ends and chunk ends need not meet.
        z.next_out = out;
        z.avail_out = static_cast<uInt>(n);
        while (z.avail_out > 0) {
            if (ended) return false;
            // The next chunk is taken only when the last is used up. One of no bytes leaves
            // avail_in at 0, and the loop moves on to the one after it.
            if (z.avail_in == 0) {
                if (nextChunk >= chunks.size()) return false;
                const PngChunkSpan& c = chunks[nextChunk++];
                // zlib declares its input pointer without const by default, but inflate does not
                // write through it.
                z.next_in = const_cast<Bytef*>(file + c.offset);
                z.avail_in = static_cast<uInt>(c.length);
                continue;
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            // The stream may end exactly with the wanted bytes, which is a success; if bytes are
            // still wanted, the next turn of the loop returns false.
            if (rc == Z_STREAM_END) ended = true;
            else if (rc != Z_OK) return false;
        }
        return true;
    }
};

PngDecoder::PngDecoder(const std::uint8_t* data, std::size_t size, PngHeader header)
    : data_(data), header_(std::move(header)), inflater_(std::make_unique<Inflater>()) {
    // The chunks must lie inside the data (they do when the header is readPngHeader's of it).
    for (const PngChunkSpan& c : header_.data)
        if (c.offset > size || c.length > size - c.offset) header_.data.clear();
    // The stored layout counts every channel at its full depth, unlike rowBytes(): 10 pixels of
    // 16-bit RGB with alpha are stored in 80 bytes and come out as 30.
    const std::size_t bits = static_cast<std::size_t>(header_.bitDepth) * channelsOf(header_.colourType);
    storedRowBytes_ = packedBytes(static_cast<std::size_t>(header_.width), bits);
    // A failed start is not reported here; the first nextRow does so when it finds the inflater
    // not open.
    if (inflateInit(&inflater_->z) == Z_OK) inflater_->open = true;
}

PngDecoder::~PngDecoder() = default;

std::size_t PngDecoder::rowBytes() const {
    return packedBytes(static_cast<std::size_t>(header_.width), static_cast<std::size_t>(header_.sampleBits()));
}

// Keeps the first reason and blocks every later nextRow, as the inflater cannot pick up again
// after a broken row.
bool PngDecoder::fail(const char* why) {
    failed_ = true;
    if (error_.empty()) error_ = why;
    return false;
}

bool PngDecoder::readStoredRow(std::size_t bytes, std::size_t pixelBytes, std::vector<std::uint8_t>& raw,
                               std::vector<std::uint8_t>& previous) {
    // One byte more than the row, for the filter type in front of it; callers therefore find the
    // pixels at raw + 1. `previous` must already hold at least `bytes` bytes.
    raw.resize(bytes + 1);
    if (!inflater_->read(data_, header_.data, raw.data(), raw.size()))
        return fail("the PNG image data is damaged or ends before its last row");
    if (!unfilter(raw[0], raw.data() + 1, previous.data(), bytes, pixelBytes))
        return fail("a PNG row of an unknown filter");
    // Kept after the filter is undone, because the next row's guesses are made from restored
    // bytes.
    std::copy(raw.begin() + 1, raw.end(), previous.begin());
    return true;
}

bool PngDecoder::assembleInterlaced() {
    const std::size_t bits = static_cast<std::size_t>(header_.bitDepth) * channelsOf(header_.colourType);
    // Filters work on bytes, so for pixels of less than a byte the left neighbour is simply the
    // byte before.
    const std::size_t pixelBytes = std::max<std::size_t>(bits / 8, 1);
    const auto width = static_cast<std::size_t>(header_.width), height = static_cast<std::size_t>(header_.height);
    // Checked in 64 bits before the memory is asked for.
    if (std::uint64_t{storedRowBytes_} * height > kMaxInterlacedBytes)
        return fail("an interlaced PNG image too large to put together in memory");
    // The zeros are needed: packed samples are ORed into place below.
    whole_.assign(storedRowBytes_ * height, 0);
    // Adam7: each pass's first column and row, and its steps.
    constexpr std::size_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::uint8_t> raw, previous;
    for (const auto& p : kPass) {
        // A pass without pixels has nothing in the stream, not even filter bytes. An image 4 wide
        // has no column 4, so its second pass is skipped.
        if (width <= p[0] || height <= p[1]) continue;
        // Rounded up to count a last partial step: 10 columns from 0 in steps of 8 give 17 / 8 =
        // 2, columns 0 and 8.
        const std::size_t columns = (width - p[0] + p[2] - 1) / p[2], rows = (height - p[1] + p[3] - 1) / p[3];
        const std::size_t bytes = packedBytes(columns, bits);
        // Each pass is filtered as an image of its own, so its first row has zeros above it.
        previous.assign(bytes, 0);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!readStoredRow(bytes, pixelBytes, raw, previous)) return false;
            std::uint8_t* target = whole_.data() + (p[1] + r * p[3]) * storedRowBytes_;
            for (std::size_t c = 0; c < columns; ++c) {
                const std::size_t x = p[0] + c * p[2];
                if (bits >= 8) {
                    std::memcpy(target + x * pixelBytes, raw.data() + 1 + c * pixelBytes, pixelBytes);
                } else {
                    const unsigned v = packedSample(raw.data() + 1, c, static_cast<int>(bits));
                    // Reverses packedSample for the final column: x = 5 at 2 bits starts at bit
                    // 10, so the sample goes to byte 1, shifted left by 8 - 2 - 2 = 4.
                    target[x * bits / 8] |= static_cast<std::uint8_t>(v << (8 - bits - x * bits % 8));
                }
            }
        }
    }
    return true;
}

// `out` must have room for rowBytes() bytes. Asking for a row past the last counts as a failure
// like any other.
bool PngDecoder::nextRow(std::uint8_t* out) {
    if (failed_) return false;
    if (!inflater_->open) return fail("the PNG decoder cannot start");
    if (rowsRead_ >= header_.height) return fail("no PNG rows left to read");
    const std::uint8_t* raw = nullptr;
    if (header_.interlaced) {
        // Runs once: success moves rowsRead_ on from 0, and a failure stops later calls at the
        // top.
        if (rowsRead_ == 0 && !assembleInterlaced()) return false;
        raw = whole_.data() + static_cast<std::size_t>(rowsRead_) * storedRowBytes_;
    } else {
        const std::size_t bits = static_cast<std::size_t>(header_.bitDepth) * channelsOf(header_.colourType);
        // Zeros stand for the row above the first; afterwards readStoredRow keeps this row up to
        // date.
        if (previous_.empty()) previous_.assign(storedRowBytes_, 0);
        if (!readStoredRow(storedRowBytes_, std::max<std::size_t>(bits / 8, 1), raw_, previous_)) return false;
        raw = raw_.data() + 1;
    }
    convertRow(raw, out);
    ++rowsRead_;
    return true;
}

void PngDecoder::convertRow(const std::uint8_t* raw, std::uint8_t* out) const {
    const auto width = static_cast<std::size_t>(header_.width);
    if (header_.indexed()) {
        // Indices are stored just as they are handed out, so the packed row is copied unchanged.
        std::memcpy(out, raw, rowBytes());
        return;
    }
    const bool wide = header_.bitDepth == 16;
    const std::size_t step = wide ? 2 : 1;  // bytes a sample
    const int channels = channelsOf(header_.colourType);
    const auto sample16 = [&](std::size_t x, int k) -> unsigned {
        const std::uint8_t* s = raw + (x * channels + k) * step;
        return wide ? unsigned(s[0]) << 8 | s[1] : s[0];
    };
    for (std::size_t x = 0; x < width; ++x) {
        // Samples are stored high byte first, so the first byte of a 16-bit sample is the one
        // kept: 0x1234 gives 0x12.
        const auto high = [&](int k) { return raw[(x * channels + k) * step]; };
        switch (header_.colourType) {
            case 0:
                // Compared at full depth, before the low byte is dropped: with a key of 0x1234, a
                // pixel of 0x1235 stays visible although both would come out as 0x12.
                out[x] = header_.transparentGrey && sample16(x, 0) == *header_.transparentGrey ? 255 : high(0);
                break;
            case 4: out[x] = platform::overWhite(high(0), high(1)); break;
            case 2: {
                const std::uint64_t key = std::uint64_t{sample16(x, 0)} << 32 | std::uint64_t{sample16(x, 1)} << 16 |
                                          sample16(x, 2);
                const bool clear = header_.transparentRgb && key == *header_.transparentRgb;
                for (int k = 0; k < 3; ++k) out[3 * x + k] = clear ? 255 : high(k);
                break;
            }
            // Left for RGB with alpha; palette images have already returned above.
            default:
                for (int k = 0; k < 3; ++k) out[3 * x + k] = platform::overWhite(high(k), high(3));
                break;
        }
    }
}

}  // namespace korvi
