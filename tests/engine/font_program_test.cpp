// The font reader and the rebuilt font program: table lookup in single fonts
// and collections, the offset table and directory, glyph subsets with their
// composite components, and fonts whose tables cannot be trusted.
#include "engine/text/font_program.h"
#include "engine/text/sfnt.h"
#include "tests/engine/sfnt_fixture.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace sfnttest;
using korvi::sfnt::tag;

namespace {

// The map is captured by value, so the source keeps working after the caller's map is gone. Names
// must have four characters, with spaces as padding ("cvt "); the added 0 gives tag the same
// five-character array as a literal such as tag("name"). An absent table gives nullopt.
korvi::TableSource sourceOf(const std::map<std::string, Bytes>& tables) {
    return [tables](std::uint32_t t) -> std::optional<korvi::ByteVector> {
        for (const auto& [name, data] : tables)
            if (tag({name[0], name[1], name[2], name[3], 0}) == t) return data;
        return std::nullopt;
    };
}

// `tags` keeps the order of the directory records, which the map of tables, sorted by name, cannot
// show.
struct Directory {
    std::uint16_t numTables, searchRange, entrySelector, rangeShift;
    std::vector<std::string> tags;
    std::map<std::string, Bytes> tables;
};

// Reads back a built font and checks it on the way, so each test that calls it also verifies
// checksums and alignment. Failures there are reported with the table's name and do not stop the
// reading.
Directory readDirectory(const Bytes& file) {
    Directory d{get16(file, 4), get16(file, 6), get16(file, 8), get16(file, 10), {}, {}};
    for (std::uint16_t k = 0; k < d.numTables; ++k) {
        // The offset table takes 12 bytes and each record 16: the tag, then the checksum at 4, the
        // offset at 8 and the length at 12.
        const std::size_t at = 12 + 16 * k;
        const std::string name(file.begin() + at, file.begin() + at + 4);
        const std::uint32_t offset = get32(file, at + 8), length = get32(file, at + 12);
        d.tags.push_back(name);
        d.tables[name] = Bytes(file.begin() + offset, file.begin() + offset + length);
        std::uint32_t sum = 0;
        // The sum runs over whole 32-bit words and wraps on overflow. If a length were not a
        // multiple of four, the last word would reach past the table's end.
        for (std::uint32_t w = 0; w < length; w += 4) sum += get32(file, offset + w);
        EXPECT_EQ(get32(file, at + 4), sum) << name;
        EXPECT_EQ(offset % 4, 0u) << name;
    }
    return d;
}

// A font of six glyphs: 0 .notdef, 1 and 2 simple, 3 a composite of 1 and 4,
// 4 a composite of 2, 5 simple and unused.
std::map<std::string, Bytes> compositeFont(bool longOffsets) {
    // The argument of simpleGlyph marks the glyph's data, so a test can tell which glyph it finds.
    // Using glyph 3 must bring in 1 and 4, and 2 only through 4, which takes two levels of
    // components.
    const GlyphData g = glyphTables({simpleGlyph(0xA0), simpleGlyph(0xA1), simpleGlyph(0xA2),
                                     compositeGlyph({1, 4}), compositeGlyph({2}), simpleGlyph(0xA5)},
                                    longOffsets);
    return {{"head", headTable(longOffsets)}, {"maxp", maxpTable(6)}, {"glyf", g.glyf}, {"loca", g.loca},
            {"cmap", Bytes(20, 1)},           {"post", Bytes(40, 7)},  {"kern", Bytes(8, 2)}};
}

// The glyph lengths that a 'loca' table gives.
std::vector<std::uint32_t> glyphLengths(const Bytes& loca, std::size_t numGlyphs, bool longOffsets) {
    std::vector<std::uint32_t> out;
    // The short format stores half the offset in 16 bits, hence the doubling. The table has
    // numGlyphs + 1 entries, so the last glyph also has an end, and two equal neighbours mean an
    // empty glyph.
    auto at = [&](std::size_t g) { return longOffsets ? get32(loca, 4 * g) : 2u * get16(loca, 2 * g); };
    for (std::size_t g = 0; g < numGlyphs; ++g) out.push_back(at(g + 1) - at(g));
    return out;
}

}  // namespace

TEST(FontTableLookup, FindsTablesOfSingleFontsAndCollectionFaces) {
    // The two 'name' tables differ in length and fill, 12 bytes of 1 and 30 bytes of 2, so a
    // result shows which font it came from.
    const Bytes first = fontFile({{"head", headTable(false)}, {"name", Bytes(12, 1)}});
    const Bytes second = fontFile({{"head", headTable(true)}, {"name", Bytes(30, 2)}});
    const Bytes ttc = collection({first, second});
    // Face numbers do not count fonts one by one here: 0, 1 and 2 lead to the first font, 3 and 4
    // to the second, and 5 asks for a third that the collection lacks. A single font gives its
    // table even for face 7.
    struct Case {
        const char* what;
        const Bytes& file;
        int face;
        std::optional<std::uint32_t> nameLength;
        std::uint8_t mark;  // the first byte of the table found
    } cases[] = {
        {"single font, face ignored", first, 7, 12, 1},
        {"collection face 0", ttc, 0, 12, 1},
        {"collection face 1", ttc, 1, 12, 1},
        {"collection face 2", ttc, 2, 12, 1},
        {"collection face 3", ttc, 3, 30, 2},
        {"collection face 4", ttc, 4, 30, 2},
        {"collection face 5: no third font", ttc, 5, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto at = korvi::sfnt::findTable(c.file, c.face, tag("name"));
        ASSERT_EQ(at.has_value(), c.nameLength.has_value()) << c.what;
        if (!at) continue;
        EXPECT_EQ(at->length, *c.nameLength) << c.what;
        // The offset found counts from the start of the whole file, also for a font inside a
        // collection.
        EXPECT_EQ(c.file[at->offset], c.mark) << c.what;
    }
    EXPECT_FALSE(korvi::sfnt::findTable(first, 0, tag("glyf"))) << "a table the font lacks";
}

TEST(FontTableLookup, RefusesDirectoriesThatPointOutsideTheFile) {
    Bytes file = fontFile({{"head", headTable(false)}});
    // The offset table ends at byte 12 and the first record at 28, so cuts at 6 and 20 fall inside
    // them. Removing 8 bytes takes more than the padding, which is at most 3. The collection
    // header announces nine fonts, but no offsets follow.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut inside the offset table", Bytes(file.begin(), file.begin() + 6)},
        {"cut inside the table record", Bytes(file.begin(), file.begin() + 20)},
        {"table cut short", Bytes(file.begin(), file.end() - 8)},
        {"collection header only", Bytes{0x74, 0x74, 0x63, 0x66, 0, 1, 0, 0, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) EXPECT_FALSE(korvi::sfnt::findTable(c.bytes, 0, tag("head"))) << c.what;
    // numTables larger than the records that follow it.
    file[5] = 200;
    EXPECT_FALSE(korvi::sfnt::findTable(file, 0, tag("glyf")));
}

TEST(FontProgram, OffsetTableAndDirectoryFollowTheTableCount) {
    // searchRange is 16 times the largest power of two not above the table count, entrySelector is
    // the exponent of that power, and rangeShift is what remains of 16 times the count. For 14
    // tables: 16 * 8 = 128, 3, and 224 - 128 = 96.
    struct Case {
        std::size_t tables;
        std::uint16_t searchRange, entrySelector, rangeShift;
    } cases[] = {{1, 16, 0, 0}, {9, 128, 3, 16}, {14, 128, 3, 96}, {8, 128, 3, 0}};
    for (const Case& c : cases) {
        std::map<std::string, Bytes> tables;
        // Lengths of 5 + k bytes leave different remainders modulo four, so the builder has to pad
        // tables by different amounts.
        for (std::size_t k = 0; k < c.tables; ++k) tables[korvi::kProgramTables[k]] = Bytes(5 + k, std::uint8_t(k));
        const auto program = korvi::buildTrueTypeProgram(sourceOf(tables), {});
        const Directory d = readDirectory(program.bytes);
        EXPECT_EQ(d.numTables, c.tables);
        EXPECT_EQ(d.searchRange, c.searchRange) << c.tables;
        EXPECT_EQ(d.entrySelector, c.entrySelector) << c.tables;
        EXPECT_EQ(d.rangeShift, c.rangeShift) << c.tables;
        EXPECT_EQ(program.bytes.size() % 4, 0u);
    }
}

TEST(FontProgram, KeepsTheListedTablesInOrderAndReplacesPost) {
    auto tables = compositeFont(false);
    tables["cvt "] = Bytes(6, 3);
    tables["fpgm"] = Bytes(7, 4);
    tables["prep"] = Bytes(3, 5);
    for (bool twoByte : {false, true}) {
        const Directory d = readDirectory(korvi::buildTrueTypeProgram(sourceOf(tables), {twoByte, false, {}}).bytes);
        // 'kern' is in the source but not in this list, so it must be dropped. The tags are in
        // ascending order.
        std::vector<std::string> expected = {"cmap", "cvt ", "fpgm", "glyf", "head", "loca", "maxp", "post", "prep"};
        if (twoByte) expected.erase(expected.begin());  // glyph-coded fonts need no cmap
        EXPECT_EQ(d.tags, expected);
        // The 40 source bytes of 'post' give way to 32 bytes of version 3.0 (00 03 00 00), the
        // format that carries no glyph names.
        Bytes post(32, 0);
        post[1] = 3;
        EXPECT_EQ(d.tables.at("post"), post);
        // Seven bytes come back as eight: the directory gives the padded length, which is why the
        // tests compare with padded tables.
        EXPECT_EQ(d.tables.at("fpgm"), (Bytes{4, 4, 4, 4, 4, 4, 4, 0}));
    }
}

TEST(FontProgram, SubsetKeepsUsedGlyphsAndTheirComponents) {
    for (bool longOffsets : {false, true}) {
        const auto tables = compositeFont(longOffsets);
        const std::uint16_t used[] = {3};
        const auto program = korvi::buildTrueTypeProgram(sourceOf(tables), {false, true, used});
        ASSERT_TRUE(program.subset);
        const Directory d = readDirectory(program.bytes);
        const Bytes& loca = d.tables.at("loca");
        // The new 'loca' has the old size (padded in the directory).
        EXPECT_EQ(loca.size(), (tables.at("loca").size() + 3) & ~std::size_t{3});
        const auto lengths = glyphLengths(loca, 6, longOffsets);
        const auto original = glyphLengths(tables.at("loca"), 6, longOffsets);
        // 0 always; 3 used; 1 and 4 its components; 2 a component of 4.
        for (int g : {0, 1, 2, 3, 4}) EXPECT_EQ(lengths[g], original[g]) << "glyph " << g;
        // The unused glyph keeps its place in 'loca' with length 0, so the other glyphs keep their
        // numbers and the composites still name the right components.
        EXPECT_EQ(lengths[5], 0u);
        // Entry 6, the one after the last glyph, is the end of the glyph data: byte 24 in the long
        // format, byte 12 in the short one.
        const std::uint32_t total = longOffsets ? get32(loca, 24) : 2u * get16(loca, 12);
        std::uint32_t sum = 0;
        for (auto l : lengths) sum += l;
        EXPECT_EQ(total, sum);
        // The size shows that the data of glyph 5 is really removed and not merely left without a
        // reference.
        EXPECT_EQ(d.tables.at("glyf").size(), (sum + 3) & ~3u);
        EXPECT_EQ(d.tables.at("glyf")[2], 0);  // glyph 0 comes first...
        EXPECT_EQ(d.tables.at("glyf")[3], 0xA0);
    }
}

TEST(FontProgram, MalformedGlyphTablesAreEmbeddedWholeNeverSubset) {
    const auto good = compositeFont(false);
    // Each case damages its own copy of the good tables. The short 'loca' needs 7 entries of 2
    // bytes, so 8 bytes hold only four. Bytes 5 and 7 are the low bytes of entries 2 and 3, and
    // byte 13 belongs to the last entry, where 0xF0 means at least 480 bytes once doubled.
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, Bytes>&)> damage;
    } cases[] = {
        {"head too short for indexToLocFormat", [](auto& t) { t["head"].resize(40); }},
        {"unknown loca format", [](auto& t) { t["head"][51] = 7; }},
        {"maxp too short", [](auto& t) { t["maxp"].resize(5); }},
        {"loca shorter than numGlyphs + 1 entries", [](auto& t) { t["loca"].resize(8); }},
        {"loca out of order", [](auto& t) { t["loca"][5] = 0x40, t["loca"][7] = 0x02; }},
        {"loca beyond glyf", [](auto& t) { t["loca"][13] = 0xF0; }},
        {"composite names a glyph past numGlyphs",
         [](auto& t) {
             // The three tables are replaced together so that they agree on two glyphs and the
             // component number 40 is what is wrong.
             const GlyphData g = glyphTables({simpleGlyph(1), compositeGlyph({40})}, false);
             t["glyf"] = g.glyf, t["loca"] = g.loca, t["maxp"] = maxpTable(2);
         }},
        {"composite refers to itself",
         [](auto& t) {
             const GlyphData g = glyphTables({simpleGlyph(1), compositeGlyph({1})}, false);
             t["glyf"] = g.glyf, t["loca"] = g.loca, t["maxp"] = maxpTable(2);
         }},
        {"composites in a cycle",
         [](auto& t) {
             // Glyph 1 leads to 2, 2 to 3, and 3 back to 1. Stopping at a glyph already seen would
             // end the walk but is not enough: the cycle must also rule out the subset.
             const GlyphData g =
                 glyphTables({simpleGlyph(1), compositeGlyph({2}), compositeGlyph({3}), compositeGlyph({1})}, false);
             t["glyf"] = g.glyf, t["loca"] = g.loca, t["maxp"] = maxpTable(4);
         }},
        {"component record cut short",
         [](auto& t) {
             Bytes composite = compositeGlyph({2});
             // The glyph header takes 10 bytes, so these two are the flags of the first component.
             // They promise more data than the glyph has.
             composite[10] = 0x00, composite[11] = 0x21;  // more components and word arguments follow
             const GlyphData g = glyphTables({simpleGlyph(1), composite, simpleGlyph(2)}, false);
             t["glyf"] = g.glyf, t["loca"] = g.loca, t["maxp"] = maxpTable(3);
         }},
        {"glyph shorter than its header",
         [](auto& t) {
             // A contour count of 0xFFFF, which is -1, marks a composite, but the glyph ends after
             // 4 of the 10 header bytes, before a first component.
             const GlyphData g = glyphTables({simpleGlyph(1), Bytes{0xFF, 0xFF, 0, 0}}, false);
             t["glyf"] = g.glyf, t["loca"] = g.loca, t["maxp"] = maxpTable(2);
         }},
    };
    for (const Case& c : cases) {
        auto tables = good;
        c.damage(tables);
        // The cases that build new glyphs put the fault in glyph 1, so it must be among the used
        // ones for its components to be followed.
        const std::uint16_t used[] = {1, 3};
        const auto program = korvi::buildTrueTypeProgram(sourceOf(tables), {false, true, used});
        EXPECT_FALSE(program.subset) << c.what;
        const Directory d = readDirectory(program.bytes);
        // The expected 'glyf' is the damaged table itself, padded with zeros to a multiple of four
        // as the directory reports it.
        Bytes glyf = tables["glyf"];
        glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
        EXPECT_EQ(d.tables.at("glyf"), glyf) << c.what;
    }
}

TEST(FontProgram, SubsetDecisionFollowsTheThreshold) {
    // The threshold is a percentage of the font's glyphs and is inclusive: at 50, 50 of 100 glyphs
    // still give a subset and 51 do not. A font with no glyphs gives none, even at 100.
    struct Case {
        int threshold;
        std::size_t used;
        std::uint32_t glyphs;
        bool subset;
    } cases[] = {{100, 500, 500, true}, {100, 10, 2000, true}, {50, 51, 100, false},
                 {50, 50, 100, true},   {0, 1, 100, false},     {100, 1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(korvi::keepSubset(c.threshold, c.used, c.glyphs), c.subset) << c.threshold << " " << c.used;
}

TEST(FontProgram, SubsetTagsNameTheFontAndItsGlyphs) {
    // The two lists differ only in their last glyph, so the tag must depend on the whole list and
    // not just on its length or start.
    const std::uint16_t a[] = {3, 36, 37};
    const std::uint16_t b[] = {3, 36, 38};
    const std::string tagA = korvi::subsetTag("LiberationSans", a);
    ASSERT_EQ(tagA.size(), 6u);
    // The cast is needed because isupper is undefined for negative values, which a plain char can
    // have.
    for (char c : tagA) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << tagA;
    EXPECT_EQ(tagA, korvi::subsetTag("LiberationSans", a)) << "same font and glyphs, same tag";
    EXPECT_NE(tagA, korvi::subsetTag("LiberationSans", b)) << "another subset of the font";
    EXPECT_NE(tagA, korvi::subsetTag("LiberationSerif", a)) << "another font";
}

TEST(FontProgram, RecognisesCidKeyedCffPrograms) {
    // Header, a Name INDEX with "A", then a Top DICT INDEX holding `dict`.
    const auto cff = [](const Bytes& dict) {
        // The offsets of an INDEX count from 1, so the name "A" has offsets 1 and 2. The end
        // offset of the dict is therefore 1 + its size, and as it is a single byte the dict can
        // hold at most 254 bytes.
        Bytes b = {1, 0, 4, 1, 0, 1, 1, 1, 2, 'A', 0, 1, 1, 1};
        b.push_back(static_cast<std::uint8_t>(1 + dict.size()));
        b.insert(b.end(), dict.begin(), dict.end());
        return b;
    };
    // Cutting 3 of the 5 dict bytes removes the operator 12 30, while the end offset still
    // promises all five.
    Bytes cut = cff({139, 139, 139, 12, 30});
    cut.resize(cut.size() - 3);
    // The byte 139 is the integer 0, and 12 30 is the ROS operator after its three operands. In
    // the second case 28 0 1 is the integer 1 and 30 0x1F a real number, so a reader must skip
    // operands by their length: the 30 that opens the real is not the 30 of the operator.
    struct Case {
        const char* what;
        Bytes bytes;
        bool cidKeyed;
    } cases[] = {
        {"ROS first", cff({139, 139, 139, 12, 30, 139, 12, 34}), true},
        {"ROS after two-byte and real operands", cff({28, 0, 1, 30, 0x1F, 139, 12, 30}), true},
        {"name-keyed: FontBBox first", cff({139, 139, 139, 139, 5}), false},
        {"Top DICT cut short", cut, false},
        {"offsets out of order", Bytes{1, 0, 4, 1, 0, 1, 1, 3, 2, 'A', 'B'}, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(korvi::isCidKeyedCff(c.bytes), c.cidKeyed) << c.what;
}
