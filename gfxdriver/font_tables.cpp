/*
 * Reads what text drawing needs from the raw tables of a TrueType or OpenType font: its PostScript
 * name, the glyph of a character, vertical substitutes, advance widths and the embedding licence.
 * A table is found by its tag in the file and then handed to the reader that understands it.
 * Arrays are tested whole with has() before their entries are dereferenced, so a changed offset or
 * entry size needs its test changed too. An empty optional stands for a damaged or unsupported
 * table, while glyph 0 or an empty name is a proper answer meaning none.
 */
#include "gfxdriver/font_tables.h"

#include "engine/text/sfnt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvipdf {

namespace fonttables {

// The bytes are kept by pointer and must outlive this object. Null data counts as size 0 whatever
// size was passed, and the directory is checked once here so that table() can rely on the result.
FontFile::FontFile(const void* data, std::uint32_t size, std::int32_t face)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0), face_(face) {
    directoryOk_ = korvi::sfnt::directoryInside(korvi::sfnt::Bytes(data_, size_), face_);
}

// The tag parameter takes exactly a four-letter literal with its NUL; any other length does not
// compile.
std::optional<Table> FontFile::table(const char (&tag)[5]) const {
    if (!directoryOk_) return std::nullopt;
    const auto at = korvi::sfnt::findTable(korvi::sfnt::Bytes(data_, size_), face_, korvi::sfnt::tag(tag));
    // Offset 0 is the directory itself, never a table.
    if (!at || at->offset == 0) return std::nullopt;
    return Table(data_ + at->offset, at->length);
}

std::optional<std::uint16_t> horizontalMetricCount(const Table& hhea) { return hhea.u16(34); }

// ---- name ---------------------------------------------------------------

std::optional<std::string> postScriptName(const Table& name, const ToAnsi& toAnsi) {
    // Records of 12 bytes follow a 6-byte header. This one test covers all of them, which lets the
    // loop dereference its reads: 3 records need 36 bytes from offset 6.
    const auto count = name.u16(2), storage = name.u16(4);
    if (!count || !storage || !name.has(6, 12 * std::size_t{*count})) return std::nullopt;
    struct Found {
        std::uint16_t length = 0, offset = 0;
    };
    // The first record of each kind: (encoding 0, language 0), encoding 1, encoding 3.
    std::optional<Found> kinds[3];
    for (std::size_t k = 0; k < *count; ++k) {
        const std::size_t at = 6 + 12 * k;
        const std::uint16_t encoding = *name.u16(at + 2), language = *name.u16(at + 4), id = *name.u16(at + 6);
        // Name id 6 is the PostScript name.
        if (id != 6) continue;
        const Found f{*name.u16(at + 8), *name.u16(at + 10)};
        if (encoding == 0 && language == 0 && !kinds[0]) kinds[0] = f;
        if (encoding == 1 && !kinds[1]) kinds[1] = f;
        if (encoding == 3 && !kinds[2]) kinds[2] = f;
    }
    // The kinds are tried in order, passing over missing and empty ones. The first with a length
    // decides: if its bytes lie outside the table the whole read fails, without a try at the next
    // kind.
    for (int kind = 0; kind < 3; ++kind) {
        if (!kinds[kind] || kinds[kind]->length == 0) continue;
        const std::size_t at = std::size_t{*storage} + kinds[kind]->offset;
        const std::size_t length = kinds[kind]->length;
        if (!name.has(at, length)) return std::nullopt;
        const std::uint8_t* bytes = name.data() + at;
        if (kind == 0) return std::string(reinterpret_cast<const char*>(bytes), std::min<std::size_t>(length, 255));
        std::u16string text;
        // Two bytes make one UTF-16 unit, high byte first. An odd last byte is dropped, so a
        // length of 5 gives two units.
        for (std::size_t i = 0; i + 1 < length; i += 2) text += static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        std::string ansi = toAnsi(text);
        if (ansi.size() > 255) ansi.resize(255);
        return ansi;
    }
    // The table is sound but holds no usable name, which callers can tell from the empty optional
    // of a damaged one.
    return std::string();
}

// ---- cmap ---------------------------------------------------------------

std::optional<CharMap> CharMap::choose(const Table& cmap, ToAnsi toAnsi) {
    const auto count = cmap.u16(2);
    if (!count || !cmap.has(4, 8 * std::size_t{*count})) return std::nullopt;
    // For platform 3 these are Unicode, symbol and PRC, in order of preference. The outer loop
    // runs over them, so a Unicode record wins even when the font lists a symbol one before it.
    constexpr std::uint16_t kPreferred[] = {1, 0, 3};
    for (std::uint16_t encoding : kPreferred) {
        for (std::size_t k = 0; k < *count; ++k) {
            const std::size_t at = 4 + 8 * k;
            if (*cmap.u16(at) != 3 || *cmap.u16(at + 2) != encoding) continue;
            const auto sub = cmap.from(*cmap.u32(at + 4));
            if (!sub) return std::nullopt;
            const auto format = sub->u16(0);
            // The first record that matches is final: a format other than 4 or 2 fails the choice
            // instead of moving on to the next encoding.
            if (!format || (*format != 4 && *format != 2)) return std::nullopt;
            CharMap map;
            map.sub_ = *sub;
            map.format_ = *format;
            // Such a subtable is keyed by one- and two-byte character codes rather than Unicode,
            // so glyph() has to convert each character first.
            map.throughAnsi_ = encoding == 3 && *format == 2;
            map.toAnsi_ = std::move(toAnsi);
            return map;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> CharMap::glyph(char16_t character) const {
    std::uint32_t code = character;
    if (throughAnsi_) {
        const std::string bytes = toAnsi_ ? toAnsi_(std::u16string(1, character)) : std::string();
        // The bytes B0 A1 become code 0xB0A1 and a single byte stands for itself. With no
        // converter, or no bytes from it, the code is 0.
        code = bytes.size() >= 2 ? (std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1])
               : bytes.size() == 1 ? std::uint8_t(bytes[0])
                                   : 0;
    }
    return format_ == 4 ? format4(code) : format2(code);
}

std::optional<std::uint16_t> CharMap::format4(std::uint32_t code) const {
    const auto segX2 = sub_.u16(6);
    // The field is twice the segment count. Four arrays of that many bytes follow offset 14, with
    // 2 bytes of padding after the first: for a value of 4 they start at 14, 20, 24 and 28 and end
    // at 32, which is 18 bytes.
    if (!segX2 || *segX2 % 2 != 0 || !sub_.has(14, 4 * std::size_t{*segX2} + 2)) return std::nullopt;
    const std::size_t segments = *segX2 / 2;
    const std::size_t ends = 14, starts = 16 + *segX2, deltas = starts + *segX2, ranges = deltas + *segX2;
    // The first segment whose end code reaches the character.
    std::size_t lo = 0, hi = segments;
    // The halving relies on end codes in ascending order, as the format demands.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (*sub_.u16(ends + 2 * mid) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Glyph 0 says the font lacks the character; the empty optional is kept for a table that
    // cannot be read.
    if (lo == segments) return 0;
    const std::uint16_t start = *sub_.u16(starts + 2 * lo);
    if (start > code) return 0;
    const std::uint16_t delta = *sub_.u16(deltas + 2 * lo);
    const std::uint16_t rangeOffset = *sub_.u16(ranges + 2 * lo);
    // The sum wraps at 65536, which is how a delta goes downwards: code 0x41 with delta 0xFFE0
    // gives glyph 0x21.
    if (rangeOffset == 0) return static_cast<std::uint16_t>(code + delta);
    // The range offset counts from its own place in the array. With ranges at 28, segment 1, an
    // offset of 2 and the fourth code of the segment, the glyph is read at 30 + 2 + 6 = 38.
    const auto g = sub_.u16(ranges + 2 * lo + rangeOffset + 2 * std::size_t{code - start});
    if (!g) return std::nullopt;
    // A stored 0 stays the missing glyph; adding the delta would turn it into a real one.
    return *g == 0 ? 0 : static_cast<std::uint16_t>(*g + delta);
}

std::optional<std::uint16_t> CharMap::format2(std::uint32_t code) const {
    if (!sub_.has(6, 512)) return std::nullopt;
    const std::uint32_t high = code >> 8, low = code & 0xFF;
    // The 256 keys at offset 6 are indexed by the first byte of a two-byte code, or by a one-byte
    // code itself.
    const std::uint16_t key = *sub_.u16(6 + 2 * std::size_t{code < 256 ? code : high});
    std::uint32_t index;
    if (code < 256) {
        if (key != 0) return 0;  // a lead byte alone
        index = code;
    } else {
        if (key == 0) return 0;  // not a lead byte
        index = low;
    }
    // Sub-headers are 8 bytes long, so the key serves directly as a byte offset: key 16 leads to
    // the third one, at 534.
    const std::size_t header = 6 + 512 + std::size_t{key};  // keys are eight times the sub-header's index
    const auto first = sub_.u16(header), count = sub_.u16(header + 2), delta = sub_.u16(header + 4),
               rangeOffset = sub_.u16(header + 6);
    if (!first || !count || !delta || !rangeOffset) return std::nullopt;
    if (index < *first || index >= std::uint32_t{*first} + *count) return 0;
    // Here too the offset counts from its own field, at header + 6. With the header at 534, an
    // offset of 10 and an index 2 past the first, the read is at 540 + 10 + 4 = 554.
    const auto g = sub_.u16(header + 6 + *rangeOffset + 2 * std::size_t{index - *first});
    if (!g) return std::nullopt;
    return *g == 0 ? 0 : static_cast<std::uint16_t>(*g + *delta);
}

// ---- GSUB and mort --------------------------------------------------------

bool VerticalForms::add(std::uint32_t glyph, std::uint32_t substitute) {
    // Each call costs budget, even one that stores nothing, which bounds the work that overlapping
    // coverage ranges can cause. The first substitute of a glyph stays; later ones are ignored.
    if (budget_ == 0) return false;
    --budget_;
    if (glyph < substitutes_.size() && substitutes_[glyph] == 0)
        substitutes_[glyph] = static_cast<std::uint16_t>(substitute);
    return true;
}

std::uint16_t VerticalForms::apply(std::uint16_t glyph) const {
    // An entry of 0 means no substitute, and the glyph comes back unchanged.
    const std::uint16_t s = substitutes_[glyph];
    return s != 0 ? s : glyph;
}

namespace {

// The lookups of the vertical features ('vert', 'vrt2') in lookup-list order,
// or every lookup when the font names no such feature.
std::optional<std::vector<bool>> verticalLookups(const Table& gsub, std::uint16_t lookupCount) {
    std::vector<bool> chosen(lookupCount, false);
    bool named = false;
    const auto featureList = gsub.u16(6);
    if (!featureList) return std::nullopt;
    const auto features = gsub.from(*featureList);
    const auto count = features ? features->u16(0) : std::nullopt;
    if (!count || !features->has(2, 6 * std::size_t{*count})) return std::nullopt;
    for (std::size_t k = 0; k < *count; ++k) {
        // A feature record is a 4-byte tag and a 2-byte offset, so record 1 has its tag at 8 and
        // its offset at 12.
        const std::uint32_t tag = *features->u32(2 + 6 * k);
        if (tag != 0x76657274 && tag != 0x76727432) continue;  // 'vert', 'vrt2'
        const auto feature = features->from(*features->u16(2 + 6 * k + 4));
        const auto indices = feature ? feature->u16(2) : std::nullopt;
        if (!indices || !feature->has(4, 2 * std::size_t{*indices})) return std::nullopt;
        // Set even if the feature lists no lookups: an empty vertical feature then selects none,
        // instead of falling back to all.
        named = true;
        for (std::size_t i = 0; i < *indices; ++i) {
            const std::uint16_t index = *feature->u16(4 + 2 * i);
            if (index < lookupCount) chosen[index] = true;
        }
    }
    if (!named) chosen.assign(lookupCount, true);
    return chosen;
}

}  // namespace

// Walks from the lookup list through the chosen lookups and their subtables to the coverage, which
// names the glyphs replaced. An offset or array that does not fit discards everything gathered so
// far.
std::optional<VerticalForms> VerticalForms::fromGsub(const Table& gsub) {
    VerticalForms forms;
    const auto listAt = gsub.u16(8);
    const auto list = listAt ? gsub.from(*listAt) : std::nullopt;
    const auto lookups = list ? list->u16(0) : std::nullopt;
    if (!lookups || !list->has(2, 2 * std::size_t{*lookups})) return std::nullopt;
    const auto chosen = verticalLookups(gsub, *lookups);
    if (!chosen) return std::nullopt;
    for (std::size_t l = 0; l < *lookups; ++l) {
        if (!(*chosen)[l]) continue;
        const auto lookup = list->from(*list->u16(2 + 2 * l));
        const auto type = lookup ? lookup->u16(0) : std::nullopt;
        const auto subtables = lookup ? lookup->u16(4) : std::nullopt;
        if (!type || !subtables || !lookup->has(6, 2 * std::size_t{*subtables})) return std::nullopt;
        // Type 1 replaces one glyph by one other, the sole kind a table of single substitutes can
        // hold.
        if (*type != 1) continue;
        for (std::size_t s = 0; s < *subtables; ++s) {
            const auto sub = lookup->from(*lookup->u16(6 + 2 * s));
            const auto format = sub ? sub->u16(0) : std::nullopt;
            const auto coverageAt = sub ? sub->u16(2) : std::nullopt;
            const auto field = sub ? sub->u16(4) : std::nullopt;  // delta (format 1) or substitute count (2)
            if (!format || !coverageAt || !field) return std::nullopt;
            if (*format == 2 && !sub->has(6, 2 * std::size_t{*field})) return std::nullopt;
            const auto coverage = sub->from(*coverageAt);
            const auto coverageFormat = coverage ? coverage->u16(0) : std::nullopt;
            const auto entries = coverage ? coverage->u16(2) : std::nullopt;
            if (!coverageFormat || !entries) return std::nullopt;
            // The substitute of the glyph at a coverage index.
            auto substitute = [&](std::uint32_t glyph, std::uint32_t index) -> std::optional<std::uint32_t> {
                // The delta wraps at 65536: glyph 10 with 0xFFFB gives 5.
                if (*format == 1) return (glyph + *field) & 0xFFFF;
                if (*format == 2 && index < *field) return *sub->u16(6 + 2 * std::size_t{index});
                // A coverage index beyond the substitutes, or another subtable format, skips the
                // glyph without failing the font.
                return std::nullopt;
            };
            if (*coverageFormat == 1) {
                if (!coverage->has(4, 2 * std::size_t{*entries})) return std::nullopt;
                for (std::uint32_t i = 0; i < *entries; ++i) {
                    const std::uint16_t glyph = *coverage->u16(4 + 2 * std::size_t{i});
                    if (auto to = substitute(glyph, i); to && !forms.add(glyph, *to)) return std::nullopt;
                }
            } else if (*coverageFormat == 2) {
                if (!coverage->has(4, 6 * std::size_t{*entries})) return std::nullopt;
                for (std::size_t r = 0; r < *entries; ++r) {
                    // A range numbers its glyphs onwards from its start index: 100 to 102 with
                    // start index 5 use substitutes 5, 6 and 7.
                    const std::uint16_t start = *coverage->u16(4 + 6 * r), end = *coverage->u16(6 + 6 * r),
                                        startIndex = *coverage->u16(8 + 6 * r);
                    // The counter is wider than the 16-bit end, so a range reaching 0xFFFF
                    // finishes instead of wrapping to 0.
                    for (std::uint32_t glyph = start; glyph <= end; ++glyph)
                        if (auto to = substitute(glyph, startIndex + glyph - start); to && !forms.add(glyph, *to))
                            return std::nullopt;
                }
            } else {
                return forms;  // a coverage this reader does not know ends the substitution
            }
        }
    }
    return forms;
}

std::optional<VerticalForms> VerticalForms::fromMort(const Table& mort) {
    VerticalForms forms;
    const auto pairs = mort.u16(68);
    if (!pairs || !mort.has(76, 4 * std::size_t{*pairs})) return std::nullopt;
    // Pairs of glyph and substitute lie 4 bytes apart from 76, so pair 2 is at 84 and 86. The
    // result of add() is not looked at: once the budget is spent, further pairs are dropped and
    // the earlier ones kept.
    for (std::size_t k = 0; k < *pairs; ++k) forms.add(*mort.u16(76 + 4 * k), *mort.u16(78 + 4 * k));
    return forms;
}

// ---- hmtx ---------------------------------------------------------------

std::optional<Advances> Advances::read(const Table& hhea, const Table& hmtx, int unitsPerEm, bool fixedPitch) {
    const auto metrics = horizontalMetricCount(hhea);
    // At least one metric is required because width() falls back on the last one, and the em size
    // must be positive because it divides by it.
    if (!metrics || *metrics == 0 || unitsPerEm <= 0 || !hmtx.has(0, 4 * std::size_t{*metrics})) return std::nullopt;
    Advances a;
    a.hmtx_ = hmtx;
    a.metrics_ = *metrics;
    a.unitsPerEm_ = unitsPerEm;
    a.fixedPitch_ = fixedPitch;
    return a;
}

std::int16_t Advances::width(std::uint16_t glyph) const {
    // Glyphs past the last metric share its advance: with 3 metrics, glyph 7 reads metric 2 at
    // byte 8. A fixed-pitch font uses the first metric for every glyph.
    const std::size_t metric = fixedPitch_ ? 0 : glyph < metrics_ ? glyph : metrics_ - 1;
    const double advance = *hmtx_.u16(4 * metric);
    // Scales to thousandths of an em, rounded to nearest: 1229 of 2048 units gives 600. The cap
    // keeps the result within 16 signed bits.
    return static_cast<std::int16_t>(std::min(32767.0, std::floor(advance * 1000.0 / unitsPerEm_ + 0.5)));
}

bool embeddingForbidden(const std::optional<Table>& os2) {
    constexpr std::uint16_t kUsage = 0x000F, kRestricted = 0x0002, kBitmapOnly = 0x0200;
    const auto fsType = os2 ? os2->u16(8) : std::nullopt;
    // The low four bits must equal the restricted value exactly, so 0x0006, which also grants a
    // milder right, does not forbid. The bitmap-only bit forbids by itself, and a missing or short
    // table forbids nothing.
    return fsType && ((*fsType & kUsage) == kRestricted || (*fsType & kBitmapOnly));
}

}  // namespace fonttables

}  // namespace korvipdf
