// The font tables the text calls read, from tables built here: the cmap
// subtable choice and formats 4 and 2, the PostScript name's record order,
// single substitutions of GSUB and the pairs of mort, and advance widths.
#include "font_files.h"

#include "gfxdriver/font_tables.h"

#include <gtest/gtest.h>

using namespace korvipdf;  // the driver's internals under test

namespace {

using fonttables::Advances;
using fonttables::CharMap;
using fonttables::Table;
using fonttables::VerticalForms;
using fonttest::Bytes;
using fonttest::put16;
using fonttest::put32;

Table view(const Bytes& b) { return Table(b.data(), static_cast<std::uint32_t>(b.size())); }

std::string noAnsi(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x100 ? static_cast<char>(c) : '?';
    return out;
}

// A cmap of several format-4 subtables, (platform 3, encoding) each mapping
// one character to a glyph.
Bytes cmapOf(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> encodingToGlyph, char16_t c) {
    Bytes b;
    put16(b, 0, 0), put16(b, 2, static_cast<std::uint32_t>(encodingToGlyph.size()));
    std::size_t k = 0;
    std::vector<Bytes> subs;
    for (auto [encoding, glyph] : encodingToGlyph) {
        const Bytes one = fonttest::format4Cmap(encoding, c, c, glyph);
        subs.emplace_back(one.begin() + 12, one.end());
        put16(b, 4 + 8 * k, 3), put16(b, 6 + 8 * k, encoding);
        ++k;
    }
    std::size_t at = 4 + 8 * subs.size();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        put32(b, 8 + 8 * i, static_cast<std::uint32_t>(at));
        at += subs[i].size();
    }
    for (const Bytes& s : subs) b.insert(b.end(), s.begin(), s.end());
    return b;
}

TEST(CharMap, SubtableOfEncodingOneThenZeroThenThree) {
    const struct {
        std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> subtables;
        int glyph;  // -1: no subtable chosen
    } cases[] = {
        {{{0, 10}, {1, 11}, {3, 13}}, 11},
        {{{3, 13}, {0, 10}}, 10},
        {{{3, 13}}, 13},
        {{{10, 20}}, -1},
    };
    for (const auto& c : cases) {
        const Bytes cmap = cmapOf(c.subtables, u'A');
        const auto map = CharMap::choose(view(cmap), noAnsi);
        if (c.glyph < 0) {
            EXPECT_FALSE(map);
            continue;
        }
        ASSERT_TRUE(map);
        EXPECT_EQ(map->glyph(u'A'), c.glyph);
        EXPECT_EQ(map->glyph(u'B'), 0);  // outside every segment
    }
}

TEST(CharMap, FormatFourByDeltaAndByGlyphArray) {
    // Segments: [0x20, 0x22] by glyph array (0x21 maps to 0, which stays 0),
    // [0x41, 0x5A] by delta, [0xFFFF].
    Bytes b;
    put16(b, 0, 0), put16(b, 2, 1), put16(b, 4, 3), put16(b, 6, 1), put32(b, 8, 12);
    const std::size_t s = 12, seg = 3;
    put16(b, s, 4), put16(b, s + 6, 2 * seg);
    const std::size_t ends = s + 14, starts = ends + 2 * seg + 2, deltas = starts + 2 * seg, ranges = deltas + 2 * seg;
    const std::uint16_t end[] = {0x22, 0x5A, 0xFFFF}, start[] = {0x20, 0x41, 0xFFFF}, delta[] = {5, 0xFFE2, 1};
    for (std::size_t k = 0; k < seg; ++k) {
        put16(b, ends + 2 * k, end[k]), put16(b, starts + 2 * k, start[k]), put16(b, deltas + 2 * k, delta[k]);
        put16(b, ranges + 2 * k, 0);
    }
    // The first segment's glyphs sit just after the range offsets.
    put16(b, ranges, 2 * seg);
    const std::size_t glyphs = ranges + 2 * seg;
    put16(b, glyphs, 100), put16(b, glyphs + 2, 0), put16(b, glyphs + 4, 102);
    const auto map = CharMap::choose(view(b), noAnsi);
    ASSERT_TRUE(map);
    const std::pair<char16_t, int> cases[] = {
        {0x20, 105}, {0x21, 0}, {0x22, 107}, {0x41, 0x41 - 30}, {0x5A, 0x5A - 30}, {0x30, 0}, {0x1F, 0}, {0x5B, 0},
    };
    for (auto [c, g] : cases) EXPECT_EQ(map->glyph(c), g) << int(c);
}

TEST(CharMap, FormatTwoReadsTwoByteCodesThroughTheLeadByteKeys) {
    // Encoding 3 (a two-byte code page) in format 2: 0x81 is a lead byte
    // (sub-header 1: second bytes 0x40 to 0x42), the rest single bytes.
    Bytes b;
    put16(b, 0, 0), put16(b, 2, 1), put16(b, 4, 3), put16(b, 6, 3), put32(b, 8, 12);
    const std::size_t s = 12;
    put16(b, s, 2);
    for (int k = 0; k < 256; ++k) put16(b, s + 6 + 2 * k, k == 0x81 ? 8 : 0);
    const std::size_t headers = s + 6 + 512;
    // Sub-header 0: codes 0 to 255 through array at its end; sub-header 1: 0x40 to 0x42.
    const std::size_t array0 = headers + 16, array1 = array0 + 512;
    put16(b, headers, 0), put16(b, headers + 2, 256), put16(b, headers + 4, 0);
    put16(b, headers + 6, static_cast<std::uint32_t>(array0 - (headers + 6)));
    put16(b, headers + 8, 0x40), put16(b, headers + 10, 3), put16(b, headers + 12, 1000);
    put16(b, headers + 14, static_cast<std::uint32_t>(array1 - (headers + 14)));
    for (int k = 0; k < 256; ++k) put16(b, array0 + 2 * k, k < 0x80 ? k + 1 : 0);
    for (int k = 0; k < 3; ++k) put16(b, array1 + 2 * k, 10 + k);
    // A stand-in code page: U+4E00 is 0x81 0x41, U+4E01 is 0x81 0x50 (outside the sub-header).
    auto codePage = [](const std::u16string& t) -> std::string {
        if (t == u"\u4E00") return "\x81\x41";
        if (t == u"\u4E01") return "\x81\x50";
        return noAnsi(t);
    };
    const auto map = CharMap::choose(view(b), codePage);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->glyph(u'A'), 0x42);
    EXPECT_EQ(map->glyph(u'\u4E00'), 1011);
    EXPECT_EQ(map->glyph(u'\u4E01'), 0);
    EXPECT_EQ(map->glyph(u'\u00E9'), 0);
}

// A 'name' table of records (encoding, language, text as bytes).
Bytes nameTable(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::string>> records) {
    Bytes b;
    const std::size_t count = records.size(), storage = 6 + 12 * count;
    put16(b, 0, 0), put16(b, 2, static_cast<std::uint32_t>(count)), put16(b, 4, static_cast<std::uint32_t>(storage));
    std::string strings;
    std::size_t k = 0;
    for (const auto& [encoding, language, text] : records) {
        const std::size_t at = 6 + 12 * k++;
        put16(b, at, 3), put16(b, at + 2, encoding), put16(b, at + 4, language), put16(b, at + 6, 6);
        put16(b, at + 8, static_cast<std::uint32_t>(text.size()));
        put16(b, at + 10, static_cast<std::uint32_t>(strings.size()));
        strings += text;
    }
    b.resize(storage);
    b.insert(b.end(), strings.begin(), strings.end());
    return b;
}

TEST(PostScriptName, FromTheFirstUsableRecordInTheirOrder) {
    const std::string utf16be("\0W\0i\0d\0e", 8);
    const struct {
        const char* name;
        Bytes table;
        const char* expected;
    } cases[] = {
        {"encoding 0, language 0 first", nameTable({{1, 0, utf16be}, {0, 0, "Plain"}}), "Plain"},
        {"encoding 0 of another language is passed over", nameTable({{0, 9, "Other"}, {1, 0, utf16be}}), "Wide"},
        {"an empty record goes on to the next kind", nameTable({{0, 0, ""}, {3, 0, utf16be}}), "Wide"},
        {"encoding 1 before encoding 3", nameTable({{3, 0, std::string("\0X", 2)}, {1, 5, utf16be}}), "Wide"},
        {"no name", nameTable({{2, 0, "Two"}}), ""},
        {"at most 255 bytes", nameTable({{0, 0, std::string(300, 'n')}}), nullptr},
    };
    for (const auto& c : cases) {
        const auto name = fonttables::postScriptName(view(c.table), noAnsi);
        ASSERT_TRUE(name) << c.name;
        if (c.expected)
            EXPECT_EQ(*name, c.expected) << c.name;
        else
            EXPECT_EQ(*name, std::string(255, 'n')) << c.name;
    }
}

// A GSUB of one feature (its tag) over single-substitution lookups given as
// raw subtables.
Bytes gsubOf(std::uint32_t featureTag, const std::vector<Bytes>& subtables, std::vector<std::uint16_t> featureLookups) {
    Bytes b;
    put32(b, 0, 0x00010000), put16(b, 4, 0);
    // Feature list at 10: one feature whose table lists the lookups.
    const std::size_t features = 10;
    put16(b, 6, features), put16(b, features, 1), put32(b, features + 2, featureTag), put16(b, features + 6, 8);
    put16(b, features + 8, 0), put16(b, features + 10, static_cast<std::uint32_t>(featureLookups.size()));
    for (std::size_t k = 0; k < featureLookups.size(); ++k) put16(b, features + 12 + 2 * k, featureLookups[k]);
    const std::size_t list = b.size();
    put16(b, 8, static_cast<std::uint32_t>(list));
    put16(b, list, static_cast<std::uint32_t>(subtables.size()));
    // Each lookup: type 1, flag 0, one subtable just after it.
    std::size_t at = list + 2 + 2 * subtables.size();
    for (std::size_t k = 0; k < subtables.size(); ++k) {
        put16(b, list + 2 + 2 * k, static_cast<std::uint32_t>(at - list));
        put16(b, at, 1), put16(b, at + 2, 0), put16(b, at + 4, 1), put16(b, at + 6, 8);
        b.resize(at + 8);
        b.insert(b.end(), subtables[k].begin(), subtables[k].end());
        at = b.size();
    }
    return b;
}

// A substitute-array subtable over a glyph-list coverage.
Bytes arraySubtable(std::vector<std::uint16_t> from, std::vector<std::uint16_t> to) {
    Bytes b;
    const std::size_t coverage = 6 + 2 * to.size();
    put16(b, 0, 2), put16(b, 2, static_cast<std::uint32_t>(coverage)), put16(b, 4, static_cast<std::uint32_t>(to.size()));
    for (std::size_t k = 0; k < to.size(); ++k) put16(b, 6 + 2 * k, to[k]);
    put16(b, coverage, 1), put16(b, coverage + 2, static_cast<std::uint32_t>(from.size()));
    for (std::size_t k = 0; k < from.size(); ++k) put16(b, coverage + 4 + 2 * k, from[k]);
    return b;
}

// A delta subtable over one range coverage.
Bytes deltaSubtable(std::uint16_t first, std::uint16_t last, std::uint16_t delta) {
    Bytes b;
    put16(b, 0, 1), put16(b, 2, 6), put16(b, 4, delta);
    put16(b, 6, 2), put16(b, 8, 1), put16(b, 10, first), put16(b, 12, last), put16(b, 14, 0);
    return b;
}

TEST(VerticalForms, SingleSubstitutionsOfTheVerticalFeatureFirstFoundWins) {
    constexpr std::uint32_t vert = 0x76657274, smcp = 0x736D6370;
    const std::vector<Bytes> lookups = {arraySubtable({10, 11}, {110, 111}), deltaSubtable(10, 20, 500)};
    const struct {
        const char* name;
        Bytes gsub;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"both lookups of 'vert'; the first wins", gsubOf(vert, lookups, {0, 1}),
         {{10, 110}, {11, 111}, {12, 512}, {20, 520}, {21, 21}}},
        {"only the lookup 'vert' names", gsubOf(vert, lookups, {1}), {{10, 510}, {11, 511}}},
        {"no vertical feature: every lookup", gsubOf(smcp, lookups, {1}), {{10, 110}, {15, 515}}},
    };
    for (const auto& c : cases) {
        const auto forms = VerticalForms::fromGsub(view(c.gsub));
        ASSERT_TRUE(forms) << c.name;
        for (auto [from, to] : c.expected) EXPECT_EQ(forms->apply(std::uint16_t(from)), to) << c.name << " " << from;
    }
}

TEST(VerticalForms, MortPairsFromByte76) {
    Bytes mort(76, 0);
    put16(mort, 68, 2);
    put16(mort, 76, 5), put16(mort, 78, 50), put16(mort, 80, 6), put16(mort, 82, 60);
    const auto forms = VerticalForms::fromMort(view(mort));
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->apply(5), 50);
    EXPECT_EQ(forms->apply(6), 60);
    EXPECT_EQ(forms->apply(7), 7);
    put16(mort, 68, 3);  // a third pair the table does not hold
    EXPECT_FALSE(VerticalForms::fromMort(view(mort)));
}

TEST(Advances, LastMetricRepeatsAndFixedPitchTakesTheFirst) {
    Bytes hhea(36, 0), hmtx;
    put16(hhea, 34, 3);
    const std::uint16_t advances[] = {1000, 1229, 2048};
    for (int k = 0; k < 3; ++k) put16(hmtx, 4 * k, advances[k]), put16(hmtx, 4 * k + 2, 0);
    put16(hmtx, 12, 7);  // a left side bearing of glyph 3
    const auto proportional = Advances::read(view(hhea), view(hmtx), 2048, false);
    const auto fixed = Advances::read(view(hhea), view(hmtx), 2048, true);
    ASSERT_TRUE(proportional && fixed);
    const std::tuple<int, int, int> cases[] = {{0, 488, 488}, {1, 600, 488}, {2, 1000, 488}, {3, 1000, 488}, {900, 1000, 488}};
    for (auto [glyph, width, fixedWidth] : cases) {
        EXPECT_EQ(proportional->width(std::uint16_t(glyph)), width) << glyph;
        EXPECT_EQ(fixed->width(std::uint16_t(glyph)), fixedWidth) << glyph;
    }
    put16(hhea, 34, 4);  // one metric more than the table holds
    EXPECT_FALSE(Advances::read(view(hhea), view(hmtx), 2048, false));
}

}  // namespace
