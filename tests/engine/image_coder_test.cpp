// The image coders: exact codes for the cases whose bits are known, and
// round trips through decoders we did not write (poppler, MuPDF).
#include "engine/image/ccitt_coder.h"
#include "engine/image/jpeg_coder.h"
#include "engine/image/jpx_coder.h"
#include "engine/image/run_length_coder.h"
#include "engine/pdf/flate_coder.h"
#include "tests/engine/image_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

namespace {

using imagetest::Bytes;
using imagetest::MemorySink;
using testsupport::haveTool;

// ---- exact codes ----

struct BitCase {
    // Becomes the last part of the test's name through the lambda in the instantiation below, so
    // it must be unique in the suite and hold just letters, digits and underscores.
    const char* name;
    int group;  // 3 or 4
    int width;
    // Packed rows, leftmost pixel in the highest bit, 1 for white. An entry may hold fewer bytes
    // than the width needs, as G3ShortRow does with 1 byte for 100 pixels.
    std::vector<Bytes> rows;
    // The whole output, including the zero bits that fill the last byte, so a stray trailing code
    // fails the case as surely as a wrong one.
    Bytes expected;
};

class CcittCodes : public ::testing::TestWithParam<BitCase> {};

// One body serves both groups because the coders share the StreamCoder interface; the parameter
// decides which is built and the comparison covers the complete output.
TEST_P(CcittCodes, MatchTheRecommendation) {
    const BitCase& c = GetParam();
    // Declared before the coder, which is built on a reference to it, so the sink is destroyed
    // after the coder.
    MemorySink sink;
    std::unique_ptr<korvi::StreamCoder> coder;
    if (c.group == 3) coder = std::make_unique<korvi::CcittGroup3Coder>(sink, c.width);
    else coder = std::make_unique<korvi::CcittGroup4Coder>(sink, c.width);
    EXPECT_EQ(imagetest::code(*coder, sink, c.rows), c.expected);
}

Bytes filled(int bytes, std::uint8_t value) { return Bytes(static_cast<std::size_t>(bytes), value); }

// No case expects end-of-line or end-of-block codes: the three white Group 4 rows are the bits 111
// and five zero bits of padding, 0xE0, and nothing more. A coder that began to emit such codes
// would break these cases.
INSTANTIATE_TEST_SUITE_P(
    Rows, CcittCodes,
    ::testing::Values(
        // make-up 64 (11011) + white 36 (00010101), padded with zero bits
        BitCase{"G3White100", 3, 100, {filled(13, 0xFF)}, {0xD8, 0xA8}},
        // white 0 (00110101), then black 8 (000101)
        BitCase{"G3Black8StartsWithWhiteZero", 3, 8, {{0x00}}, {0x35, 0x14}},
        // make-up 2560, make-up 384, white 56
        BitCase{"G3White3000", 3, 3000, {filled(375, 0xFF)}, {0x01, 0xF3, 0x75, 0x90}},
        // rows follow each other without alignment: two rows of white 8 (10011)
        BitCase{"G3RowsNotAligned", 3, 8, {{0xFF}, {0xFF}}, {0x9C, 0xC0}},
        // a short row codes only the pixels present
        BitCase{"G3ShortRow", 3, 100, {{0xFF}}, {0x98}},
        // all-white rows are one V0 each
        BitCase{"G4WhiteRowsAreV0", 4, 16, {filled(2, 0xFF), filled(2, 0xFF), filled(2, 0xFF)}, {0xE0}},
        // first row against the all-white line: horizontal, white 0, black 1, then V0
        BitCase{"G4FirstRowAgainstWhite", 4, 8, {{0x7F}}, {0x26, 0xAA}},
        // the second, equal row: V0 V0 (b1 at 0 and at 1, then V0 at the end)
        BitCase{"G4RepeatedRow", 4, 8, {{0x7F}, {0x7F}}, {0x26, 0xAB, 0xC0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    // Kept as separate pieces, not one buffer, because two cases check that a run or a literal
    // continues over the border between pieces.
    std::vector<Bytes> writes;
    Bytes expected;
};

class RunLengthCodes : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunLengthCodes, AreTheExpectedBytes) {
    MemorySink sink;
    korvi::RunLengthCoder coder(sink);
    EXPECT_EQ(imagetest::code(coder, sink, GetParam().writes), GetParam().expected);
}

// A length byte n below 128 announces n + 1 literal bytes, one above 128 announces 257 - n copies
// of the next byte, and 128 ends the data. So 300 nines split into 128 + 128 + 44 copies: 257 -
// 128 = 129 twice, then 257 - 44 = 213. In LiteralThenRepeat, 1 announces the two literals 1 and
// 2, and 255 announces two copies of 3.
INSTANTIATE_TEST_SUITE_P(
    Writes, RunLengthCodes,
    ::testing::Values(RunCase{"Empty", {}, {128}},
                      RunCase{"ThreeHundredEqual", {filled(300, 9)}, {129, 9, 129, 9, 213, 9, 128}},
                      RunCase{"LiteralThenRepeat", {{1, 2, 3, 3}}, {1, 1, 2, 255, 3, 128}},
                      RunCase{"RepeatSpansWrites", {{7, 7}, {7, 7}}, {253, 7, 128}},
                      RunCase{"LiteralSpansWrites", {{1, 2}, {3, 4}}, {3, 1, 2, 3, 4, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunLengthCoder, LongInputKeepsEveryByteAcrossTheBuffer) {
    // More than the buffer holds, with runs and literals crossing its end.
    Bytes input;
    // A pattern with a period of 15 positions: five bytes of 42, then ten bytes that step by 31
    // modulo 256, so neighbours among them differ. At i = 5 the value is 155, at i = 6 it is 186.
    // Runs and literals therefore alternate all through the input.
    for (int i = 0; i < 7000; ++i) input.push_back(static_cast<std::uint8_t>((i / 5) % 3 == 0 ? 42 : i * 31));
    MemorySink sink;
    korvi::RunLengthCoder coder(sink);
    const Bytes coded = imagetest::code(coder, sink, {input});
    Bytes decoded;
    std::size_t i = 0;
    // A small decoder written out here, so the check does not depend on how the coder chose to
    // split runs and literals, just on what the bytes decode to.
    while (i < coded.size() && coded[i] != 128) {
        const int length = coded[i++];
        // A literal: a length byte of 9 is followed by ten bytes, hence the + 1 both in the copy
        // and in the step past it.
        if (length < 128) {
            decoded.insert(decoded.end(), coded.begin() + long(i), coded.begin() + long(i) + length + 1);
            i += std::size_t(length) + 1;
        } else {
            // A repeat: a length byte of 252 stands for 257 - 252 = 5 copies of the one byte after
            // it.
            decoded.insert(decoded.end(), std::size_t(257 - length), coded[i++]);
        }
    }
    EXPECT_EQ(decoded, input);
    // The loop stops on the 128 without stepping over it, so i + 1 equals the size just when that
    // byte is the last one. If it were absent, i would already equal the size and this would fail.
    EXPECT_EQ(i + 1, coded.size()) << "the end-of-data byte is last";
}

// ---- round trips through other decoders ----

// Black-and-white rows (1 white) with runs of many lengths, rows repeating
// with small shifts (vertical modes) and whole rows of one colour.
std::vector<Bytes> bitonalRows(int width, int height) {
    // Rounds up to whole bytes: a width of 1001 takes 126 bytes, with 7 unused bits at the end of
    // the last.
    const int rowBytes = (width + 7) / 8;
    std::vector<Bytes> rows;
    // A fixed seed that depends on the width alone, so each run of the test sees the same rows and
    // a failure can be repeated.
    std::uint32_t seed = 12345u + std::uint32_t(width);
    // A linear congruential generator that relies on unsigned wrap-around. The shift drops the low
    // 8 bits, which repeat with very short periods (the lowest just alternates) and would make the
    // modulo results below regular.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    const int maxRuns[] = {1, 3, 8, 70, 300, 2700, width};
    for (int y = 0; y < height; ++y) {
        Bytes row(std::size_t(rowBytes), 0);
        // Tested before the one-colour case, so it wins where both match, as at y = 38. In a
        // picture of 60 rows the one-colour rows are thus 5, 16, 27 and 49, and row 17 is a
        // shifted copy of the black row 16.
        if (y % 7 == 3 && !rows.empty()) {
            // the previous row shifted right by 0 to 3 pixels
            const int shift = int(next() % 4);
            for (int x = 0; x < width; ++x) {
                // Pixels that would come from left of the row repeat its first pixel, so the shift
                // adds no colour change at the left edge. The changes move right by at most 3, the
                // farthest a vertical mode reaches.
                const int s = x - shift < 0 ? 0 : x - shift;
                if (rows.back()[s / 8] & (0x80 >> (s % 8))) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            }
        } else if (y % 11 == 5) {
            // Odd rows are white and even ones black. A white row also sets the unused bits past
            // the width, which the other branches leave at 0; that is why the expected pixels must
            // be masked before they are compared.
            std::fill(row.begin(), row.end(), y % 2 ? 0xFF : 0x00);
        } else {
            const int maxRun = maxRuns[y % 7];
            // The first colour is drawn too, so some rows begin with black and need a white run of
            // length 0 in front.
            bool white = next() % 2;
            for (int x = 0; x < width;) {
                // Between 1 and maxRun pixels. The least of 1 guarantees progress, since the outer
                // loop has no step of its own and x moves in the inner loop, which also cuts the
                // last run at the width.
                const int run = 1 + int(next() % std::uint32_t(maxRun));
                for (int i = 0; i < run && x < width; ++i, ++x)
                    if (white) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                white = !white;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Clears the bits past the width in every row of packed rows.
Bytes maskedRows(const Bytes& packed, int width, int height, bool invert) {
    const int rowBytes = (width + 7) / 8;
    Bytes out(packed);
    // Brings decoder output of another length to the exact size, so that the indexing below stays
    // in range.
    out.resize(std::size_t(rowBytes) * height);
    // Keeps the top width % 8 bits: a width of 9 shifts by 7 and gives 0x80, a width of 7 shifts
    // by 1 and gives 0xFE. The outer % 8 turns the shift of 8 for whole-byte widths into 0, so
    // 3000 keeps 0xFF.
    const std::uint8_t lastMask = std::uint8_t(0xFF << ((8 - width % 8) % 8));
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < rowBytes; ++i) {
            std::uint8_t& b = out[std::size_t(y * rowBytes + i)];
            // Must come before the mask: inverting afterwards would turn the cleared bits past the
            // width into ones.
            if (invert) b = std::uint8_t(~b);
            if (i == rowBytes - 1) b &= lastMask;
        }
    }
    return out;
}

struct LosslessFilter {
    const char* name;
    std::string entries;  // besides size and colour space; %d is the width
    // Null means that the packed rows go into the PDF as they are. The width matters to the CCITT
    // coders alone; the other makers ignore it.
    std::function<std::unique_ptr<korvi::StreamCoder>(korvi::ByteSink&, int width)> make;
};

// The unfiltered entry is the control: if it fails, the trouble lies in the PDF fixture or in
// reading the pixels back, not in a coder. K selects the CCITT scheme, 0 for one-dimensional Group
// 3 and -1 for Group 4, and has to agree with the coder made beside it.
std::vector<LosslessFilter> losslessFilters() {
    return {
        {"None", "", nullptr},
        {"Flate", "/Filter /FlateDecode", [](korvi::ByteSink& s, int) { return std::make_unique<korvi::FlateCoder>(s); }},
        {"Group3", "/Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns %d >>",
         [](korvi::ByteSink& s, int w) { return std::make_unique<korvi::CcittGroup3Coder>(s, w); }},
        {"Group4", "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d >>",
         [](korvi::ByteSink& s, int w) { return std::make_unique<korvi::CcittGroup4Coder>(s, w); }},
        {"RunLength", "/Filter /RunLengthDecode",
         [](korvi::ByteSink& s, int) { return std::make_unique<korvi::RunLengthCoder>(s); }},
    };
}

std::string withWidth(std::string text, int width) {
    // Replaces the first placeholder alone; entries without one come back unchanged.
    const auto at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(width));
    return text;
}

TEST(BitonalCoders, DecodeToThePixelsSentInPopplerAndMupdf) {
    if (!haveTool("pdfimages") || !haveTool("mutool")) GTEST_SKIP() << "poppler or mutool missing";
    testsupport::ScratchDir dir;
    // Widths below one byte, just past a byte border, and long enough that a white row of 3000
    // needs two make-up codes, because 2560 is the largest single one.
    for (const int width : {1, 7, 9, 1001, 3000}) {
        const int height = 60;
        const std::vector<Bytes> rows = bitonalRows(width, height);
        Bytes raw;
        for (const Bytes& r : rows) raw.insert(raw.end(), r.begin(), r.end());
        const Bytes expected = maskedRows(raw, width, height, false);
        for (const LosslessFilter& f : losslessFilters()) {
            SCOPED_TRACE(std::string(f.name) + " width " + std::to_string(width));
            MemorySink sink;
            Bytes data = raw;
            if (f.make) {
                auto coder = f.make(sink, width);
                data = imagetest::code(*coder, sink, rows);
            }
            // The filter and width are part of the file name, so the cases sharing this scratch
            // directory do not overwrite one another.
            const std::string path = dir.file(std::string(f.name) + std::to_string(width) + ".pdf");
            testsupport::writeFile(path, imagetest::imagePdf(withWidth(f.entries, width) + " /Width " +
                                                                 std::to_string(width) + " /Height " +
                                                                 std::to_string(height) +
                                                                 " /BitsPerComponent 1 /ColorSpace /DeviceGray",
                                                             data));
            EXPECT_EQ(testsupport::run("qpdf --check " + testsupport::quote(path)).exitCode, 0);
            const imagetest::Raster poppler = imagetest::popplerImage(dir, path);
            // The sizes are asserted, which ends the test at once, because masking the pixels with
            // the wrong row length would give a meaningless comparison.
            ASSERT_EQ(poppler.width, width);
            ASSERT_EQ(poppler.height, height);
            // PBM marks black with 1.
            EXPECT_TRUE(maskedRows(poppler.pixels, width, height, true) == expected) << "poppler differs";
            // Not inverted, unlike the poppler picture: the decoded stream keeps the PDF's own
            // sense, where 1 is white in DeviceGray.
            EXPECT_TRUE(maskedRows(imagetest::mupdfStream(path), width, height, false) == expected)
                << "MuPDF differs";
        }
    }
}

// ---- JPEG and JPEG 2000 ----

// A smooth colour picture with some edges: what photographs look like to a coder.
Bytes photo(int width, int height, int components) {
    Bytes p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                // The product of sine and cosine keeps v between 28 and 228, and the component
                // number changes the frequency, so the channels differ from one another.
                double v = 128 + 100 * std::sin((x * (c + 1) + y * 2) / 37.0) * std::cos((y - x * c) / 53.0);
                // Squares of 40 pixels on some diagonals are inverted at half contrast, which
                // makes the hard edges. Here v falls between 141 and 241, so over the whole
                // picture the samples stay well above 0; the test of missing rows depends on that
                // to tell black filling from sent pixels.
                if ((x / 40 + y / 40) % 5 == 0) v = 255 - v / 2;
                p.push_back(std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
            }
    return p;
}

std::vector<Bytes> rowsOf(const Bytes& pixels, int width, int height, int components) {
    std::vector<Bytes> rows;
    // Samples are interleaved bytes without padding between rows, so a row is exactly width times
    // components bytes. The caller's buffer must hold height such rows.
    const std::size_t n = std::size_t(width) * components;
    for (int y = 0; y < height; ++y) rows.emplace_back(pixels.begin() + long(y * n), pixels.begin() + long((y + 1) * n));
    return rows;
}

struct LossyCase {
    const char* name;
    bool jpx;
    int components;
    // Neither side is a multiple of 8: 203 is 25 * 8 + 3 and 117 is 14 * 8 + 5, so the default
    // size also exercises partial blocks at the right and bottom edges.
    int width = 203, height = 117;
};

// The boxes of a JP2 file, which must cover it exactly: their types in order.
std::vector<std::string> jp2Boxes(const Bytes& file) {
    std::vector<std::string> types;
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        // The length is big-endian and counts the 8 bytes of the header itself, so adding it to
        // the start of one box gives the start of the next.
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        types.emplace_back(file.begin() + long(at + 4), file.begin() + long(at + 8));
        if (length < 8 || at + length > file.size()) return types;
        at += length;
    }
    // One to seven bytes left over cannot form a header. The extra entry makes the list differ
    // from the expected one and names the reason in the failure message.
    if (at != file.size()) types.emplace_back("(the boxes end before the file)");
    return types;
}

class LossyCoders : public ::testing::TestWithParam<LossyCase> {};

// Each case first checks the structure of the coded bytes directly, then wraps them in a PDF and
// measures how close poppler's decoded pixels come to the source. The structural part differs by
// format; the round trip is shared.
TEST_P(LossyCoders, DecodeAboveThirtyDecibelsAtQuality75) {
    if (!haveTool("pdfimages")) GTEST_SKIP() << "poppler missing";
    const LossyCase& c = GetParam();
    const int width = c.width, height = c.height;
    const Bytes pixels = photo(width, height, c.components);
    MemorySink sink;
    Bytes data;
    if (c.jpx) {
        korvi::JpxCoder coder(sink, {width, height, c.components, 75});
        data = imagetest::code(coder, sink, rowsOf(pixels, width, height, c.components));
        EXPECT_FALSE(coder.failed()) << coder.error();
        // A complete JP2 file: signature box, then the colour box names sRGB (16) or sGray (17).
        ASSERT_GT(data.size(), 12u);
        // The signature box starts with its 4-byte length, so its type is at offset 4 and its
        // fixed content at offset 8.
        EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 12), std::string("jP  \r\n\x87\n", 8));
        // The code stream's box is the last, its length filled in once the tiles were coded.
        EXPECT_EQ(jp2Boxes(data), (std::vector<std::string>{"jP  ", "ftyp", "jp2h", "jp2c"}));
        const std::string file(data.begin(), data.end());
        const auto colr = file.find("colr");
        ASSERT_NE(colr, std::string::npos);
        EXPECT_EQ(std::uint8_t(file[colr + 4]), 1) << "enumerated colour space";
        // After the four type letters come method, precedence and approximation, one byte each,
        // then the colour space as a 4-byte big-endian number. Its lowest byte is therefore at 4 +
        // 3 + 3 = 10.
        EXPECT_EQ(std::uint8_t(file[colr + 10]), c.components == 1 ? 17 : 16);
        // Quality 75 aims at 75 percent of the raw size; the one percent more leaves room for the
        // boxes. For 203 x 117 x 3 = 71253 raw bytes the limit is 54152.
        EXPECT_LT(data.size(), pixels.size() * 76 / 100) << "the quality sets the coded size";
    } else {
        korvi::JpegCoder coder(sink, {width, height, c.components, 75});
        data = imagetest::code(coder, sink, rowsOf(pixels, width, height, c.components));
        EXPECT_FALSE(coder.failed()) << coder.error();
        // Baseline frame header: the component count follows precision, height and width.
        const std::string file(data.begin(), data.end());
        const auto sof = file.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        // Counting from the marker: 2 bytes of marker, 2 of segment length, 1 of precision, 2 of
        // height and 2 of width put the component count at offset 9.
        EXPECT_EQ(std::uint8_t(file[sof + 9]), c.components);
    }
    testsupport::ScratchDir dir;
    const std::string path = dir.file("lossy.pdf");
    const std::string space = c.components == 1 ? "/DeviceGray" : "/DeviceRGB";
    testsupport::writeFile(path, imagetest::imagePdf(std::string(c.jpx ? "/Filter /JPXDecode" : "/Filter /DCTDecode") +
                                                         " /Width " + std::to_string(width) + " /Height " +
                                                         std::to_string(height) + " /BitsPerComponent 8 /ColorSpace " +
                                                         space,
                                                     data));
    EXPECT_EQ(testsupport::run("qpdf --check " + testsupport::quote(path)).exitCode, 0);
    imagetest::Raster decoded = imagetest::popplerImage(dir, path);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    if (c.components == 1 && decoded.channels == 3) {
        // poppler writes some grey images as RGB pictures
        Bytes grey;
        // Takes the first of each three samples, as grey written as RGB repeats one value. Without
        // this the channel check below would stop the grey cases.
        for (std::size_t i = 0; i < decoded.pixels.size(); i += 3) grey.push_back(decoded.pixels[i]);
        decoded.pixels = grey;
        decoded.channels = 1;
    }
    ASSERT_EQ(decoded.channels, c.components);
    // With a peak of 255, 30 decibels correspond to a root mean square error of about 8 levels.
    EXPECT_GT(imagetest::psnr(decoded.pixels, pixels), 30.0);
}

// Beyond a tile's side the image is cut both ways: two tiles across and two
// bands down, each coded as its last row arrives.
INSTANTIATE_TEST_SUITE_P(Kinds, LossyCoders,
                         ::testing::Values(LossyCase{"JpegRgb", false, 3}, LossyCase{"JpegGrey", false, 1},
                                           LossyCase{"JpxRgb", true, 3}, LossyCase{"JpxGrey", true, 1},
                                           LossyCase{"JpxTiles", true, 3, korvi::kJpxTileSide + 9,
                                                     korvi::kJpxTileSide + 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the size: tiles no larger than a tile's side, cut evenly (no
// sliver of a tile at an edge), and the band the coder holds within its
// bound unless a code block's rows already pass it.
TEST(JpxTiling, TilesAreEvenAndTheBandIsBounded) {
    struct Case {
        int width, height, components;
    };
    // Ordinary pictures and large pages, then extremes: very wide images, where a few rows already
    // take many bytes, and a column one pixel wide.
    for (const Case c : {Case{203, 117, 3}, Case{4000, 3000, 3}, Case{7016, 9921, 3}, Case{7016, 9921, 1},
                         Case{65500, 100, 3}, Case{65500, 5000, 3}, Case{400000, 1000, 3}, Case{1, 100000, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.components);
        const korvi::JpxTiling t = korvi::jpxTiling(c.width, c.height, c.components);
        ASSERT_GT(t.tileWidth, 0);
        ASSERT_GT(t.tileHeight, 0);
        EXPECT_LE(t.tileWidth, korvi::kJpxTileSide);
        EXPECT_LE(t.tileHeight, korvi::kJpxTileSide);
        for (const auto& [length, tile] : {std::pair{c.width, t.tileWidth}, std::pair{c.height, t.tileHeight}}) {
            const int parts = (length + tile - 1) / tile;
            // Holds when the tile is the length divided by the number of parts, rounded up. For a
            // length of 1000, tiles of 334 give 3 parts and a last one of 332, more than 331.
            // Tiles of 400 also give 3 parts, but the last is 200, far below 397, and fails.
            EXPECT_GT(length - (parts - 1) * tile, tile - parts) << "the last tile is about as large as the others";
        }
        // Bytes in one full-width band of tiles; the cast comes first so that the product is
        // computed in 64 bits.
        const std::uint64_t band = std::uint64_t(c.width) * t.tileHeight * c.components;
        // At or below the least height the bound is not demanded, since the height is not to be
        // cut further just to save memory.
        if (t.tileHeight > korvi::kLeastJpxTileHeight) {
            EXPECT_LE(band, korvi::kMostJpxBandBytes);
        }
        // Half, not the full least height, because an even cut of an image slightly taller than
        // the least height gives two tiles of about half of it.
        if (c.height >= korvi::kLeastJpxTileHeight) {
            EXPECT_GE(t.tileHeight, korvi::kLeastJpxTileHeight / 2);
        }
        // This function is given no height, so its answer has to cover the band whatever the
        // image's height.
        EXPECT_GE(korvi::jpxWorkingBytes(c.width, c.components), band);
    }
}

TEST(JpegCoder, CmykGivesFourComponents) {
    MemorySink sink;
    korvi::JpegCoder coder(sink, {70, 70, 4, 80});
    const Bytes data = imagetest::code(coder, sink, rowsOf(photo(70, 70, 4), 70, 70, 4));
    ASSERT_FALSE(coder.failed());
    const std::string file(data.begin(), data.end());
    const auto sof = file.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(std::uint8_t(file[sof + 9]), 4);
}

TEST(JpegCoder, AnImpossibleImageFailsWithoutEndingTheProcess) {
    // Wider than the format can describe: the library's fatal error.
    MemorySink sink;
    korvi::JpegCoder coder(sink, {70000, 2, 3, 75});
    // Called by hand so that the failure is seen right after the start, before a row has been
    // written.
    coder.start();
    EXPECT_TRUE(coder.failed());
    EXPECT_FALSE(coder.error().empty());
    const Bytes row(70000 * 3, 1);
    // Writing and finishing after a failure must stay harmless, because a caller may check for
    // failure just once at the end.
    coder.write(row.data(), row.size());
    coder.finish();
    EXPECT_TRUE(sink.data.empty()) << "nothing of the abandoned image is delivered";
    // The same coder works again for a sound image.
    korvi::JpegCoder sound(sink, {8, 8, 1, 75});
    // A second coder object on the same sink: the earlier failure must leave nothing behind that
    // stops a later image.
    imagetest::code(sound, sink, rowsOf(Bytes(64, 7), 8, 8, 1));
    EXPECT_FALSE(sound.failed());
}

TEST(JpegCoder, MissingRowsAreCompletedSoTheDataIsWhole) {
    MemorySink sink;
    korvi::JpegCoder coder(sink, {16, 16, 3, 75});
    const Bytes all = photo(16, 16, 3);
    auto rows = rowsOf(all, 16, 16, 3);
    // Five of 16 rows are sent, so the coder has to supply the other 11 itself when it is
    // finished.
    rows.resize(5);
    imagetest::code(coder, sink, rows);
    EXPECT_FALSE(coder.failed()) << coder.error();
    // Asserted because the index size - 2 below would wrap around on a shorter result.
    ASSERT_GE(sink.data.size(), 2u);
    EXPECT_EQ(sink.data[sink.data.size() - 2], 0xFF);
    EXPECT_EQ(sink.data.back(), 0xD9) << "ends with the end-of-image marker";
}

TEST(JpxCoder, AnEmptyImageFailsAndDeliversNothing) {
    MemorySink sink;
    korvi::JpxCoder empty(sink, {0, 10, 3, 75});
    // A row is sent although the width is 0, so the coder must also cope with data that has no
    // place in the image.
    imagetest::code(empty, sink, {Bytes(3, 1)});
    EXPECT_TRUE(empty.failed());
    EXPECT_TRUE(sink.data.empty());
}

// Lossless (quality 100), so every sample decodes as sent: a short row is
// completed with black, and so are the rows never written.
TEST(JpxCoder, ShortAndMissingRowsAreCompletedWithBlack) {
    if (!haveTool("pdfimages")) GTEST_SKIP() << "poppler missing";
    const int width = 70, height = 70;
    const Bytes pixels = photo(width, height, 3);
    std::vector<Bytes> rows = rowsOf(pixels, width, height, 3);
    rows.resize(12);
    rows[11].resize(3 * 30);  // the twelfth row has 30 pixels
    MemorySink sink;
    korvi::JpxCoder coder(sink, {width, height, 3, 100});
    const Bytes data = imagetest::code(coder, sink, rows);
    ASSERT_FALSE(coder.failed()) << coder.error();
    testsupport::ScratchDir dir;
    const std::string path = dir.file("rows.pdf");
    testsupport::writeFile(path, imagetest::imagePdf("/Filter /JPXDecode /Width 70 /Height 70 /BitsPerComponent 8 "
                                                     "/ColorSpace /DeviceRGB",
                                                     data));
    const imagetest::Raster decoded = imagetest::popplerImage(dir, path);
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    ASSERT_EQ(decoded.channels, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(3 * (y * width + x));
            // Rows 0 to 10 were sent whole and row 11 up to pixel 29; everything else must be 0.
            // The source samples are well above 0, so a filled pixel cannot pass for a sent one.
            const bool sent = y < 11 || (y == 11 && x < 30);
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(decoded.pixels[i + c], sent ? pixels[i + c] : 0) << "pixel " << x << "," << y;
        }
}

// A sink that runs out of memory part way through: the failure comes back
// through OpenJPEG as a failed image, never as an exception across its C code.
TEST(JpxCoder, ASinkOutOfMemoryFailsTheImage) {
    struct ExhaustedSink final : korvi::RewritableSink {
        void rawWrite(const void*, std::size_t n) override {
            // Counts before it checks, so the write that passes 3000 bytes throws, and so does
            // each later one, as the count never goes down. The picture has 270000 raw bytes and
            // quality 90, so its coded data goes far beyond that limit.
            if ((taken += n) > 3000) throw std::bad_alloc();
        }
        void rewrite(std::uint64_t, const void*, std::size_t) override {}
        std::size_t taken = 0;
    } sink;
    const int width = 300, height = 300;
    korvi::JpxCoder coder(sink, {width, height, 3, 90});
    // Spans all three calls, since the coder decides when coded data reaches the sink and the
    // exception may arise in any of them.
    EXPECT_NO_THROW({
        coder.start();
        for (const Bytes& row : rowsOf(photo(width, height, 3), width, height, 3)) coder.write(row.data(), row.size());
        coder.finish();
    });
    EXPECT_TRUE(coder.failed());
}

TEST(JpxCoder, QualityIsTheCodedShareOfTheRawSize) {
    struct Case {
        int quality;
        float ratio;
    };
    // The ratio is 100 / quality: 80 gives 1.25 and 5 gives 20. Quality 0 would divide by zero and
    // is expected to give 100, the same as quality 1 by that formula.
    for (const Case c : {Case{80, 1.25f}, Case{100, 1.0f}, Case{5, 20.0f}, Case{0, 100.0f}, Case{50, 2.0f}}) {
        EXPECT_FLOAT_EQ(korvi::jpxCompressionRatio(c.quality), c.ratio) << c.quality;
    }
}

}  // namespace
