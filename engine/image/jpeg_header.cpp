/*
 * Walks a JPEG stream marker by marker, without decoding its coded data, and hands out a header
 * only when every check has passed. The walk starts at the first byte and ends at the end marker,
 * so bytes after that are not looked at. Table segments only record that a table exists, the frame
 * records the components, and each scan is checked against what came before it. The order of the
 * segments therefore matters. The first check that fails ends the walk, and its reason goes back
 * to the caller.
 */
#include "engine/image/jpeg_header.h"

#include "platform/big_endian.h"

#include <array>
#include <cstring>

namespace korvi {

namespace {

// Marker codes (the byte after 0xFF).
enum : std::uint8_t {
    kSof0 = 0xC0,  // baseline
    kSof1 = 0xC1,  // extended sequential, Huffman
    kSof2 = 0xC2,  // progressive, Huffman
    // This code lies inside the frame marker range, so segmentOf() must pick it out before it
    // tests that range.
    kDht = 0xC4,
    kRst0 = 0xD0,
    kRst7 = 0xD7,
    kSoi = 0xD8,
    kEoi = 0xD9,
    kSos = 0xDA,
    kDqt = 0xDB,
    kDri = 0xDD,
    kApp0 = 0xE0,
    kApp14 = 0xEE,
    kApp15 = 0xEF,
    kJpg0 = 0xF0,
    kJpg13 = 0xFD,
    kCom = 0xFE,
};

// frame() fills in the id and table number, scan() sets `scanned`, and finish() requires it of
// each component.
struct FrameComponent {
    std::uint8_t id = 0;
    std::uint8_t quantTable = 0;
    bool scanned = false;
};

// Walks the stream marker by marker; each step checks what it reads.
class JpegWalker {
public:
    JpegWalker(const std::uint8_t* data, std::size_t size) : in_(data, size) {}

    // header_ is copied out only after run() succeeds, so a partly filled header never reaches the
    // caller.
    std::optional<JpegHeader> walk(std::string* why) {
        if (!run()) {
            if (why) *why = why_;
            return std::nullopt;
        }
        return header_;
    }

private:
    bool fail(const char* why) {
        why_ = why;
        return false;
    }

    bool run() {
        if (in_.size() < 2 || in_.data()[0] != 0xFF || in_.data()[1] != kSoi) return fail("not JPEG data");
        at_ = 2;
        for (;;) {
            std::uint8_t marker = 0;
            if (!nextMarker(marker)) return false;
            if (marker == kEoi) return finish();
            // Restart markers carry no length field, so the loop must go on before the length is
            // read.
            if (marker >= kRst0 && marker <= kRst7) continue;  // stray restart markers are harmless
            if (marker == kSoi) return fail("a JPEG start marker inside the data");
            // The length counts its own two bytes: 2 means an empty segment, and 67 leaves 65
            // bytes of content. A value below 2 would make the subtraction below wrap round.
            const auto length = in_.u16(at_);
            if (!length || *length < 2 || !in_.has(at_, *length))
                return fail("a JPEG marker segment runs past the data");
            const velmo::BigEndianReader segment(in_.data() + at_ + 2, *length - 2u);
            // Moving on before the segment is handled leaves at_ on the first coded byte after a
            // scan header, where skipEntropyData() begins.
            at_ += *length;
            if (!segmentOf(marker, segment)) return false;
            if (marker == kSos && !skipEntropyData()) return false;
        }
    }

    // The next marker at the current place, past any fill bytes.
    bool nextMarker(std::uint8_t& marker) {
        // For FF FF DB, at_ steps to the second FF, DB becomes the marker, and at_ ends just past
        // it, on the length field.
        if (!in_.has(at_, 2) || in_.data()[at_] != 0xFF) return fail("the JPEG data ends before its end marker");
        while (in_.has(at_, 2) && in_.data()[at_ + 1] == 0xFF) ++at_;
        if (!in_.has(at_, 2)) return fail("the JPEG data ends before its end marker");
        marker = in_.data()[at_ + 1];
        at_ += 2;
        // FF 00 stands for a data byte of FF inside coded data; between segments it is no marker.
        if (marker == 0x00) return fail("a JPEG marker is missing");
        return true;
    }

    // Returns true both for segments that pass their checks and for those that are passed over;
    // false ends the walk with why_ set.
    bool segmentOf(std::uint8_t marker, const velmo::BigEndianReader& s) {
        switch (marker) {
            case kSof0: case kSof1: case kSof2: return frame(s, marker == kSof2);
            case kDht: return huffmanTables(s);
            case kDqt: return quantTables(s);
            case kDri: return s.size() == 2 ? true : fail("a JPEG restart interval of the wrong size");
            case kSos: return scan(s);
            case kApp0: return jfif(s);
            case kApp14: return adobe(s);
            default: break;
        }
        if ((marker > kApp0 && marker <= kApp15) || (marker >= kJpg0 && marker <= kJpg13) || marker == kCom)
            return true;  // application data and comments
        // The switch has already taken C4, the one code in this range that is accepted here.
        if (marker >= 0xC3 && marker <= 0xCF)
            return fail("a lossless, hierarchical or arithmetic-coded JPEG, which PDF readers cannot decode");
        return fail("a JPEG marker that is not allowed here");
    }

    bool frame(const velmo::BigEndianReader& s, bool progressive) {
        // The component count doubles as the sign that a frame was seen: it is set last, and only
        // to 1, 3 or 4.
        if (header_.components) return fail("a second JPEG frame");
        const auto precision = s.field(0, 1);
        const auto height = s.u16(1), width = s.u16(3);
        const auto count = s.field(5, 1);
        if (!precision || !height || !width || !count) return fail("a JPEG frame header too short");
        if (*precision != 8) return fail("JPEG samples of other than 8 bits");
        if (*height == 0) return fail("a JPEG frame whose height comes after its first scan");
        if (*width == 0) return fail("a JPEG frame of no width");
        if (*count != 1 && *count != 3 && *count != 4) return fail("a JPEG frame of 2 or more than 4 components");
        // Six fixed bytes and three for each component, so 15 for three components. The exact
        // match keeps the direct reads in the loop below inside the segment.
        if (s.size() != 6 + 3 * *count) return fail("a JPEG frame header of the wrong size");
        for (std::size_t k = 0; k < *count; ++k) {
            FrameComponent& c = components_[k];
            c.id = s.data()[6 + 3 * k];
            const std::uint8_t sampling = s.data()[7 + 3 * k];
            c.quantTable = s.data()[8 + 3 * k];
            // One byte holds both factors: 0x21 means 2 across and 1 down.
            const int h = sampling >> 4, v = sampling & 0xF;
            if (h < 1 || h > 4 || v < 1 || v > 4) return fail("a JPEG component's sampling factor out of range");
            // The number later indexes quantDefined_, which has four entries.
            if (c.quantTable > 3) return fail("a JPEG component names a quantization table past 3");
            // componentOf() returns the first match, so a repeated id would hide the later
            // component.
            for (std::size_t j = 0; j < k; ++j)
                if (components_[j].id == c.id) return fail("two JPEG components of the same number");
        }
        header_.width = *width;
        header_.height = *height;
        header_.components = static_cast<std::int32_t>(*count);
        header_.progressive = progressive;
        return true;
    }

    // One segment may hold several tables, each of one kind byte, 16 counts and then the symbols.
    // Every turn advances by at least 17 bytes, so the loop ends.
    bool huffmanTables(const velmo::BigEndianReader& s) {
        std::size_t at = 0;
        while (at < s.size()) {
            const std::uint8_t kind = s.data()[at];
            const int tableClass = kind >> 4, slot = kind & 0xF;
            if (tableClass > 1 || slot > 3) return fail("a JPEG Huffman table of an unknown class or number");
            if (!s.has(at + 1, 16)) return fail("a JPEG Huffman table too short");
            // The code lengths must leave room for every code (no code of
            // all one bits is needed for that): at most 2^n codes up to n bits.
            std::size_t symbols = 0;
            std::uint32_t codes = 0;
            for (int length = 1; length <= 16; ++length) {
                const std::uint8_t n = s.data()[at + length];
                symbols += n;
                // `codes` is the number of code prefixes in use at this length. Counts of 0, 1, 5
                // give 0, 1 and 7, within the limits 2, 4 and 8; a first count of 3 fails at once,
                // since one bit has two values. The check at each length also keeps the sum far
                // from overflow.
                codes = (codes << 1) + n;
                if (codes > (1u << length)) return fail("a JPEG Huffman table with more codes than its lengths allow");
            }
            // Sixteen counts of up to 255 can add up to 4080, but a symbol is one byte, so a table
            // has at most 256.
            if (symbols > 256 || !s.has(at + 17, symbols)) return fail("a JPEG Huffman table too short");
            if (tableClass == 0)
                for (std::size_t k = 0; k < symbols; ++k)
                    if (s.data()[at + 17 + k] > 15) return fail("a JPEG DC table with a value past 15");
            // Defining a slot again is allowed; scans only ask whether it has been filled.
            huffmanDefined_[tableClass][slot] = true;
            at += 17 + symbols;
        }
        return true;
    }

    bool quantTables(const velmo::BigEndianReader& s) {
        std::size_t at = 0;
        while (at < s.size()) {
            const std::uint8_t kind = s.data()[at];
            const int precision = kind >> 4, slot = kind & 0xF;
            if (precision > 1 || slot > 3) return fail("a JPEG quantization table of an unknown kind or number");
            // 64 values of one byte each, or of two bytes when the precision is 1.
            const std::size_t bytes = precision ? 128 : 64;
            if (!s.has(at + 1, bytes)) return fail("a JPEG quantization table too short");
            quantDefined_[slot] = true;
            at += 1 + bytes;
        }
        return true;
    }

    bool scan(const velmo::BigEndianReader& s) {
        if (!header_.components) return fail("a JPEG scan before its frame");
        const auto count = s.field(0, 1);
        // One count byte, two bytes for each component and three at the tail: 10 bytes for three
        // components. A count above the frame's own fails below, on an unknown or a repeated id.
        if (!count || *count < 1 || *count > 4 || s.size() != 4 + 2 * *count)
            return fail("a JPEG scan header of the wrong size");
        const std::uint8_t* tail = s.data() + 1 + 2 * *count;
        const int start = tail[0], end = tail[1], high = tail[2] >> 4, low = tail[2] & 0xF;
        if (header_.progressive) {
            // Coefficient 0 (DC) must be coded apart from the others (AC): 0 to 0 and 1 to 5 pass,
            // 0 to 5 does not.
            if (start > end || end > 63 || (start == 0) != (end == 0) || high > 13 || low > 13)
                return fail("a progressive JPEG scan of impossible coefficients");
            if (start > 0 && *count != 1)
                return fail("a progressive JPEG scan of AC coefficients in several components");
        } else if (start != 0 || end != 63 || high != 0 || low != 0) {
            return fail("a sequential JPEG scan of partial coefficients");
        }
        // The tables this scan decodes with: DC for a first DC scan (or every
        // sequential one), AC for AC coefficients.
        const bool needsDc = start == 0 && high == 0;
        // A scan refining DC (start 0, high above 0) needs neither kind of table, because its bits
        // are stored without Huffman codes.
        const bool needsAc = !header_.progressive || start > 0;
        for (std::size_t k = 0; k < *count; ++k) {
            const std::uint8_t id = s.data()[1 + 2 * k], tables = s.data()[2 + 2 * k];
            FrameComponent* c = componentOf(id);
            if (!c) return fail("a JPEG scan names a component the frame has not");
            for (std::size_t j = 0; j < k; ++j)
                if (s.data()[1 + 2 * j] == id) return fail("a JPEG scan names a component twice");
            const int dc = tables >> 4, ac = tables & 0xF;
            // Both numbers are checked even if the scan uses only one of the tables, and before
            // either serves as an index.
            if (dc > 3 || ac > 3) return fail("a JPEG scan names a Huffman table past 3");
            if ((needsDc && !huffmanDefined_[0][dc]) || (needsAc && !huffmanDefined_[1][ac]))
                return fail("a JPEG scan uses a Huffman table that is not defined");
            if (!quantDefined_[c->quantTable]) return fail("a JPEG scan uses a quantization table that is not defined");
            c->scanned = true;
        }
        ++scans_;
        return true;
    }

    // The scan's coded data runs to the next marker that is neither a
    // stuffed zero nor a restart marker.
    bool skipEntropyData() {
        // In 12 FF 00 34 FF D9 the FF at index 1 is followed by a stuffed zero, so the search
        // resumes at index 3; the FF at index 4 leads to D9 and at_ becomes 4.
        const std::uint8_t* d = in_.data();
        const std::size_t n = in_.size();
        for (std::size_t at = at_; at < n; ++at) {
            if (d[at] != 0xFF) continue;
            std::size_t next = at + 1;
            while (next < n && d[next] == 0xFF) ++next;  // fill bytes
            if (next >= n) break;
            if (d[next] == 0x00 || (d[next] >= kRst0 && d[next] <= kRst7)) {
                at = next;
                continue;
            }
            // at_ is left on the FF directly before the marker code, where nextMarker() expects to
            // start.
            at_ = next - 1;
            return true;
        }
        return fail("the JPEG data ends before its end marker");
    }

    bool jfif(const velmo::BigEndianReader& s) {
        // The size is tested first so that the comparison stays inside the segment. An APP0
        // segment with other content is accepted and ignored.
        if (s.size() >= 5 && std::memcmp(s.data(), "JFIF\0", 5) == 0) jfif_ = true;
        return true;
    }

    bool adobe(const velmo::BigEndianReader& s) {
        // Twelve bytes is the shortest content that reaches the transform flag, its last byte. The
        // flag's value is not read here.
        if (s.size() >= 12 && std::memcmp(s.data(), "Adobe", 5) == 0) header_.adobe = true;
        return true;
    }

    bool finish() {
        if (!header_.components || scans_ == 0) return fail("a JPEG stream without a frame or a scan");
        for (std::int32_t k = 0; k < header_.components; ++k)
            if (!components_[k].scanned) return fail("a JPEG component that no scan codes");
        header_.scans = scans_;
        // This is settled at the end because a JFIF or Adobe marker may turn up after the frame.
        header_.rgbComponents = header_.components == 3 && !jfif_ && !header_.adobe && components_[0].id == 'R' &&
                                components_[1].id == 'G' && components_[2].id == 'B';
        return true;
    }

    // The search stops at the frame's count, so unused entries, whose id is 0, cannot match. Null
    // means the frame has no such component.
    FrameComponent* componentOf(std::uint8_t id) {
        for (std::int32_t k = 0; k < header_.components; ++k)
            if (components_[k].id == id) return &components_[k];
        return nullptr;
    }

    velmo::BigEndianReader in_;
    // Offset of the next byte to examine; it only moves forward.
    std::size_t at_ = 0;
    JpegHeader header_;
    std::array<FrameComponent, 4> components_{};
    // Indexed by class (0 for DC, 1 for AC), then by table number.
    bool huffmanDefined_[2][4] = {};
    bool quantDefined_[4] = {};
    bool jfif_ = false;
    int scans_ = 0;
    // Points only at string literals, so there is nothing to own or free.
    const char* why_ = "";
};

}  // namespace

// `why` may be null, and is left untouched on success. The data is only read during the call.
std::optional<JpegHeader> readJpegHeader(const std::uint8_t* data, std::size_t size, std::string* why) {
    if (!data) {
        if (why) *why = "no JPEG data";
        return std::nullopt;
    }
    return JpegWalker(data, size).walk(why);
}

}  // namespace korvi
