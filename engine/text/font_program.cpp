/*
 * Reads sfnt and CFF tables as raw bytes and puts a TrueType file together from them.
 * buildTrueTypeProgram collects the tables, may let subsetGlyphs replace 'glyf' and 'loca', and
 * lays out the directory and the data. subsetGlyphs slices 'glyf' by the offsets in 'loca', marks
 * what is needed through markClosure, then copies the marked glyphs under their old numbers. When
 * a check fails there, the builder keeps the tables it already has. The CFF test and the subset
 * tag stand apart and share no state with the builder.
 */
#include "engine/text/font_program.h"

#include "engine/text/sfnt.h"

#include <algorithm>

namespace korvi {

namespace {

using sfnt::Reader;

void putU16(ByteVector& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(ByteVector& out, std::uint32_t v) {
    putU16(out, v >> 16);
    putU16(out, v & 0xFFFF);
}

// Adds big-endian 32-bit words, wrapping modulo 2^32 as the sfnt checksum is defined. Bytes after
// the last whole word are not added, so the caller pads the table to four bytes first.
std::uint32_t checksum(const ByteVector& padded) {
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k + 4 <= padded.size(); k += 4) {
        sum += (std::uint32_t(padded[k]) << 24) | (std::uint32_t(padded[k + 1]) << 16) |
               (std::uint32_t(padded[k + 2]) << 8) | std::uint32_t(padded[k + 3]);
    }
    return sum;
}

// Component records of a composite glyph: flags, glyph index, two arguments
// of one or two bytes each, then an optional scale.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

// The components of one glyph's data; nothing when a record runs past the
// data or names a glyph the font does not have.
std::optional<std::vector<std::uint16_t>> components(sfnt::Bytes glyph, std::uint32_t numGlyphs) {
    std::vector<std::uint16_t> out;
    if (glyph.empty()) return out;
    const Reader in(glyph);
    const auto contours = in.i16(0);
    if (!contours || !in.has(0, 10)) return std::nullopt;
    if (*contours >= 0) return out;
    std::size_t at = 10;
    for (;;) {
        const auto flags = in.u16(at);
        const auto index = in.u16(at + 2);
        if (!flags || !index || *index >= numGlyphs) return std::nullopt;
        out.push_back(*index);
        // Flags 0x0021 mean word arguments and another record: 4 bytes of flags and index plus 4
        // of arguments, so the next record is 8 bytes on. The scale forms add one, two or four
        // 2-byte values.
        at += 4 + ((*flags & kArgsAreWords) ? 4 : 2);
        if (*flags & kHaveScale) at += 2;
        else if (*flags & kHaveXYScale) at += 4;
        else if (*flags & kHaveTwoByTwo) at += 8;
        if (at > glyph.size()) return std::nullopt;
        if (!(*flags & kMoreComponents)) return out;
    }
}

// Marks `root` and, depth first, every component below it. False on a
// malformed glyph or a cycle (a glyph reached again while still open).
bool markClosure(std::uint16_t root, const std::vector<sfnt::Bytes>& glyphs, std::vector<std::uint8_t>& state) {
    enum : std::uint8_t { Unseen = 0, Open = 1, Done = 2 };
    if (state[root] == Done) return true;
    struct Frame {
        std::uint16_t glyph;
        std::vector<std::uint16_t> parts;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto open = [&](std::uint16_t g) {
        auto parts = components(glyphs[g], static_cast<std::uint32_t>(glyphs.size()));
        if (!parts) return false;
        state[g] = Open;
        stack.push_back(Frame{g, std::move(*parts)});
        return true;
    };
    if (!open(root)) return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.parts.size()) {
            state[top.glyph] = Done;
            stack.pop_back();
            continue;
        }
        // Take the index and advance before open(): its push_back may move the frames and leave
        // top dangling.
        const std::uint16_t part = top.parts[top.next++];
        // Open means the glyph is still on the stack, so it contains itself. A Done one is merely
        // shared by two composites and passes.
        if (state[part] == Open) return false;
        if (state[part] == Unseen && !open(part)) return false;
    }
    return true;
}

}  // namespace

std::uint32_t glyphCount(std::span<const std::uint8_t> maxp) { return Reader(maxp).u16(4).value_or(0); }

bool keepSubset(std::int32_t thresholdPercent, std::size_t usedGlyphs, std::uint32_t numGlyphs) {
    if (numGlyphs == 0) return false;
    return static_cast<double>(thresholdPercent) >= static_cast<double>(usedGlyphs) / numGlyphs * 100.0;
}

std::optional<GlyphTables> subsetGlyphs(std::span<const std::uint8_t> head, std::span<const std::uint8_t> maxp,
                                        std::span<const std::uint8_t> loca, std::span<const std::uint8_t> glyf,
                                        std::span<const std::uint16_t> used) {
    const auto format = Reader(head).i16(50);
    const std::uint32_t numGlyphs = glyphCount(maxp);
    if (!format || (*format != 0 && *format != 1) || numGlyphs == 0) return std::nullopt;
    const bool longOffsets = *format == 1;

    // Every glyph's data, with the offsets checked in order and inside 'glyf'.
    const Reader locaIn(loca);
    std::vector<sfnt::Bytes> glyphs(numGlyphs);
    std::uint32_t previous = 0;
    // 'loca' has one entry more than there are glyphs, so the loop includes numGlyphs, and an
    // entry closes the glyph before it. Byte offsets 0, 40, 40 give glyph 0 forty bytes and glyph
    // 1 none.
    for (std::uint32_t g = 0; g <= numGlyphs; ++g) {
        std::optional<std::uint32_t> raw;
        if (longOffsets) raw = locaIn.u32(4 * std::size_t{g});
        else if (const auto half = locaIn.u16(2 * std::size_t{g})) raw = std::uint32_t{*half} * 2;
        if (!raw || *raw < previous || *raw > glyf.size()) return std::nullopt;
        if (g > 0) glyphs[g - 1] = glyf.subspan(previous, *raw - previous);
        previous = *raw;
    }

    std::vector<std::uint8_t> state(numGlyphs, 0);
    // Glyph 0 is kept whatever was used, as it is the missing-glyph shape. A used number beyond
    // the font is skipped, while a malformed glyph or a cycle abandons the subset.
    if (!markClosure(0, glyphs, state)) return std::nullopt;
    for (std::uint16_t g : used) {
        if (g < numGlyphs && !markClosure(g, glyphs, state)) return std::nullopt;
    }

    GlyphTables out;
    out.loca.reserve(loca.size());
    const auto putOffset = [&](std::size_t offset) {
        if (longOffsets) putU32(out.loca, static_cast<std::uint32_t>(offset));
        else putU16(out.loca, static_cast<std::uint32_t>(offset / 2));
    };
    for (std::uint32_t g = 0; g < numGlyphs; ++g) {
        // The offset is written for dropped glyphs too, so they start where the next one starts
        // and have zero length. Glyph numbers thus stay the same, and the component indices inside
        // the copied data remain valid.
        putOffset(out.glyf.size());
        if (state[g] == 0) continue;
        out.kept.push_back(static_cast<std::uint16_t>(g));
        out.glyf.insert(out.glyf.end(), glyphs[g].begin(), glyphs[g].end());
        // Short offsets count words: keep every glyph on an even offset.
        if (!longOffsets && out.glyf.size() % 2) out.glyf.push_back(0);
    }
    // Closes the last glyph. In the short format entries are halved: after a first glyph of 15
    // bytes, padded to 16, the next entry reads 8.
    putOffset(out.glyf.size());
    // The new 'loca' keeps the old size (fonts may carry padding after it).
    out.loca.resize(std::max(out.loca.size(), loca.size()), 0);
    return out;
}

TrueTypeProgram buildTrueTypeProgram(const TableSource& source, const ProgramOptions& options) {
    struct Table {
        std::uint32_t tag;
        ByteVector data;
    };
    // Filled in the order of kProgramTables, which ascends by tag as the directory needs for
    // binary search. Missing or empty tables get no entry.
    std::vector<Table> tables;
    for (const auto& name : kProgramTables) {
        const std::uint32_t t = sfnt::tag(name);
        if (options.dropCmap && t == sfnt::tag("cmap")) continue;
        auto data = source(t);
        if (data && !data->empty()) tables.push_back(Table{t, std::move(*data)});
    }
    // The result points into `tables`, so nothing may be added to or removed from the vector after
    // the first lookup.
    const auto find = [&](const char (&name)[5]) -> Table* {
        for (Table& table : tables)
            if (table.tag == sfnt::tag(name)) return &table;
        return nullptr;
    };

    TrueTypeProgram program;
    Table* head = find("head");
    Table* maxp = find("maxp");
    Table* loca = find("loca");
    Table* glyf = find("glyf");
    if (options.subset && head && maxp && loca && glyf) {
        // On failure both tables stay whole and program.subset stays false, which tells PdfFont
        // not to add a tag. They are replaced together because the new offsets fit only the new
        // 'glyf'.
        if (auto reduced = subsetGlyphs(head->data, maxp->data, loca->data, glyf->data, options.usedGlyphs)) {
            glyf->data = std::move(reduced->glyf);
            loca->data = std::move(reduced->loca);
            program.subset = true;
            program.glyphs = std::move(reduced->kept);
        }
    }
    if (Table* post = find("post")) {
        post->data.assign(32, 0);
        post->data[1] = 3;  // version 3.0: no glyph names
    }

    const auto n = static_cast<std::uint32_t>(tables.size());
    // The exponent of the largest power of two not above n. With 14 tables it is 3, searchRange is
    // 16 * 8 = 128 and the range shift is 224 - 128 = 96.
    std::uint32_t log2 = 0;
    while (n > 0 && (2u << log2) <= n) ++log2;
    const std::uint32_t searchRange = n > 0 ? 16u << log2 : 0;
    ByteVector& out = program.bytes;
    putU32(out, 0x00010000);
    putU16(out, n);
    putU16(out, searchRange);
    putU16(out, n > 0 ? log2 : 0);
    putU16(out, 16 * n - searchRange);
    // Table data starts after the 12-byte header and a 16-byte record for each table: at 236 for
    // 14 tables. The blocks are padded to multiples of four, so later offsets stay aligned.
    std::uint32_t offset = 12 + 16 * n;
    for (Table& table : tables) {
        table.data.resize((table.data.size() + 3) & ~std::size_t{3}, 0);
        putU32(out, table.tag);
        putU32(out, checksum(table.data));
        putU32(out, offset);
        putU32(out, static_cast<std::uint32_t>(table.data.size()));
        offset += static_cast<std::uint32_t>(table.data.size());
    }
    out.reserve(offset);
    for (const Table& table : tables) out.insert(out.end(), table.data.begin(), table.data.end());
    return program;
}

namespace {

// The end of a CFF INDEX starting at `at`, and where its first element begins.
struct CffIndex {
    std::size_t firstData = 0;
    std::size_t firstEnd = 0;
    std::size_t end = 0;
    std::uint16_t count = 0;
};

std::optional<CffIndex> readCffIndex(const Reader& in, std::size_t at) {
    const auto count = in.u16(at);
    if (!count) return std::nullopt;
    if (*count == 0) return CffIndex{at + 2, at + 2, at + 2, 0};
    const auto offSize = in.slice(at + 2, 1);
    if (!offSize || (*offSize)[0] < 1 || (*offSize)[0] > 4) return std::nullopt;
    const std::size_t size = (*offSize)[0];
    const auto offset = [&](std::size_t k) -> std::optional<std::size_t> {
        const auto v = in.field(at + 3 + k * size, size);
        if (!v) return std::nullopt;
        return static_cast<std::size_t>(*v);
    };
    // For an INDEX at 4 with one element and one-byte offsets, base is 4 + 2 + 2 = 8, and the
    // first offset, 1, leads to byte 9.
    const std::size_t base = at + 2 + (std::size_t{*count} + 1) * size;  // offsets count from the byte before the data
    const auto first = offset(0), second = offset(1), last = offset(*count);
    if (!first || !second || !last || *first < 1 || *second < *first || *last < *second) return std::nullopt;
    return CffIndex{base + *first, base + *second, base + *last, *count};
}

}  // namespace

bool isCidKeyedCff(std::span<const std::uint8_t> cff) {
    const Reader in(cff);
    const auto headerSize = in.slice(2, 1);
    if (!headerSize) return false;
    const auto names = readCffIndex(in, (*headerSize)[0]);
    if (!names) return false;
    const auto top = readCffIndex(in, names->end);
    if (!top || top->count == 0 || !in.has(top->firstData, top->firstEnd - top->firstData)) return false;
    // Skip the operands of the first operator, then look at the operator.
    std::size_t at = top->firstData;
    while (at < top->firstEnd) {
        const std::uint8_t b = cff[at];
        // Bytes up to 21 are operators, and 12 introduces a two-byte one; 12 30 is ROS. Whatever
        // the first operator is, it settles the answer.
        if (b <= 21) return b == 12 && at + 1 < top->firstEnd && cff[at + 1] == 30;
        if (b == 28) at += 3;
        else if (b == 29) at += 5;
        else if (b == 30) {  // a real number: nibbles up to the 0xf end marker
            ++at;
            while (at < top->firstEnd && (cff[at] & 0x0F) != 0x0F && (cff[at] & 0xF0) != 0xF0) ++at;
            ++at;
        } else if (b >= 32 && b <= 246) at += 1;
        else if (b >= 247 && b <= 254) at += 2;
        else return false;
    }
    return false;
}

std::string subsetTag(std::string_view fontName, std::span<const std::uint16_t> glyphs) {
    // FNV-1a over the name and the glyph numbers.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](std::uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (char c : fontName) mix(static_cast<std::uint8_t>(c));
    // The zero byte separates the name from the glyph numbers. These are hashed in the order
    // given, so the caller must sort them for equal sets to give equal tags.
    mix(0);
    for (std::uint16_t g : glyphs) {
        mix(static_cast<std::uint8_t>(g >> 8));
        mix(static_cast<std::uint8_t>(g));
    }
    std::string tagText(6, 'A');
    for (char& c : tagText) {
        c = static_cast<char>('A' + h % 26);
        h /= 26;
    }
    return tagText;
}

}  // namespace korvi
