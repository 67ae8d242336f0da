/*
 * Turns the bytes of a metafile into a checked header and a list of record views. Parsing
 * validates the fixed part of the header and refuses a picture whose device or frame size could
 * not be used as a divisor. Records are then found by walking from size to size. Nothing is
 * copied: each record is a span into the source that the picture shares, so records must not
 * outlive that source. Field reads go through RecordReader, which checks every offset against the
 * span it was given.
 */
#include "emf/emf_file.h"

#include <cmath>
#include <cstring>

namespace emf {
namespace {

// Builds the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters: 20 45 4D 46 gives 0x464D4520. The caller must have checked that four bytes are there.
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reaches to the end of the last field parse reads, the device height in millimetres at 84 to 87.
constexpr std::size_t kHeaderMinimum = 88;

class BytesInMemory : public PictureBytes {
public:
    explicit BytesInMemory(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::span<const std::uint8_t> bytes() const override { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool RecordReader::u32(std::size_t offset, std::uint32_t& out) const {
    if (!has(offset, 4)) return false;
    out = readU32(bytes_.data() + offset);
    return true;
}

bool RecordReader::i32(std::size_t offset, std::int32_t& out) const {
    std::uint32_t v;
    if (!u32(offset, v)) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool RecordReader::i16(std::size_t offset, std::int16_t& out) const {
    if (!has(offset, 2)) return false;
    // The bytes widen to int before the shift, and the cast restores the sign: FF FF is 65535,
    // then -1.
    out = static_cast<std::int16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    return true;
}

bool RecordReader::u8(std::size_t offset, std::uint8_t& out) const {
    if (!has(offset, 1)) return false;
    out = bytes_[offset];
    return true;
}

bool RecordReader::f32(std::size_t offset, float& out) const {
    std::uint32_t v;
    if (!u32(offset, v)) return false;
    std::memcpy(&out, &v, sizeof out);
    // `out` is already written when an infinity or NaN is refused, so callers may use it only on
    // true.
    return std::isfinite(out);
}

std::optional<Picture> Picture::parse(std::vector<std::uint8_t> bytes, std::string& error) {
    return parse(std::make_shared<const BytesInMemory>(std::move(bytes)), error);
}

std::optional<Picture> Picture::parse(std::shared_ptr<const PictureBytes> source, std::string& error) {
    const std::span<const std::uint8_t> bytes = source->bytes();
    if (bytes.size() < kHeaderMinimum) {
        error = bytes.empty() ? "the file is empty" : "not an EMF file (too short for its header)";
        return std::nullopt;
    }
    // The header's own size is not known yet, so this record spans the whole file. The length
    // check above covers every offset read below, which is why those results are ignored.
    const Record first{readU32(bytes.data()), bytes};
    RecordReader r(first);
    std::uint32_t type = 0, size = 0, signature = 0, count = 0;
    r.u32(0, type);
    r.u32(4, size);
    r.u32(40, signature);
    if (type != EMR_HEADER || signature != kEmfSignature) {
        error = "not an EMF file";
        return std::nullopt;
    }
    if (size < kHeaderMinimum || size % 4 != 0 || size > bytes.size()) {
        error = "not an EMF file (its header record has a wrong size)";
        return std::nullopt;
    }
    Picture p;
    Header& h = p.header_;
    r.i32(8, h.bounds.left), r.i32(12, h.bounds.top), r.i32(16, h.bounds.right), r.i32(20, h.bounds.bottom);
    r.i32(24, h.frame.left), r.i32(28, h.frame.top), r.i32(32, h.frame.right), r.i32(36, h.frame.bottom);
    r.u32(52, count);
    // Kept for information only; records() goes by the sizes and does not compare its result with
    // this count.
    h.recordCount = count;
    r.i32(72, h.devicePixelsX), r.i32(76, h.devicePixelsY), r.i32(80, h.deviceMmX), r.i32(84, h.deviceMmY);
    if (h.devicePixelsX <= 0 || h.devicePixelsY <= 0 || h.deviceMmX <= 0 || h.deviceMmY <= 0) {
        error = "not a usable EMF file (its reference device has no size)";
        return std::nullopt;
    }
    // Widened before subtracting, since the difference of two 32-bit edges can overflow 32 bits.
    const double w = double(h.frame.right) - h.frame.left, hh = double(h.frame.bottom) - h.frame.top;
    // Frames from a few micrometres up to 100 metres: anything else is no page.
    if (w < 1 || hh < 1 || w > 1e7 || hh > 1e7) {
        error = "not a usable EMF file (its picture frame is empty or too large)";
        return std::nullopt;
    }
    p.bytes_ = bytes;
    // Moving the pointer leaves the bytes where they are, so the span stored above stays valid
    // while the picture holds the source.
    p.source_ = std::move(source);
    return p;
}

std::vector<Record> Picture::records(bool& truncated) const {
    std::vector<Record> out;
    truncated = false;
    std::size_t offset = 0;
    while (offset < bytes_.size()) {
        if (bytes_.size() - offset < 8) {
            truncated = true;
            break;
        }
        const std::uint32_t type = readU32(bytes_.data() + offset), size = readU32(bytes_.data() + offset + 4);
        // A size of at least 8 makes every step move forward, so the walk ends. With 12 bytes
        // left, a record claiming 16 sets `truncated`, and the ones before it are kept.
        if (size < 8 || size % 4 != 0 || size > bytes_.size() - offset) {
            truncated = true;
            break;
        }
        out.push_back(Record{type, std::span<const std::uint8_t>(bytes_.data() + offset, size)});
        offset += size;
        // The EOF record itself is in the list and bytes after it are ignored. A file that ends
        // exactly after another record does not count as truncated.
        if (type == EMR_EOF) break;
    }
    return out;
}

// parse refused sizes of zero or less, so the divisor is positive: 3200 pixels over 320 mm give 10
// a millimetre.
double Picture::pixelsPerMmX() const { return double(header_.devicePixelsX) / header_.deviceMmX; }
double Picture::pixelsPerMmY() const { return double(header_.devicePixelsY) / header_.deviceMmY; }
// Hundredths of a millimetre to pixels: a left edge of 1000 is 10 mm, or 100 pixels at 10 a
// millimetre.
double Picture::frameLeftPixels() const { return header_.frame.left / 100.0 * pixelsPerMmX(); }
double Picture::frameTopPixels() const { return header_.frame.top / 100.0 * pixelsPerMmY(); }
double Picture::frameWidthPixels() const {
    return (double(header_.frame.right) - header_.frame.left) / 100.0 * pixelsPerMmX();
}
double Picture::frameHeightPixels() const {
    return (double(header_.frame.bottom) - header_.frame.top) / 100.0 * pixelsPerMmY();
}
int Picture::frameWidthTenthsMm() const {
    // Rounded to the nearest: a width of 20996 hundredths gives 2100 tenths.
    return static_cast<int>(std::lround((double(header_.frame.right) - header_.frame.left) / 10.0));
}
int Picture::frameHeightTenthsMm() const {
    return static_cast<int>(std::lround((double(header_.frame.bottom) - header_.frame.top) / 10.0));
}

}  // namespace emf
