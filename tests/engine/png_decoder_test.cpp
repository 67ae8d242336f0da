// The PNG reader's check of a file's structure: each fault refused with the
// reason of that fault, before any row is decoded.
#include "engine/image/png_decoder.h"
#include "tests/engine/png_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pngtest::Bytes;
using pngtest::Image;

// The file with the header's byte `at` changed and its checksum made right.
Bytes withHeaderByte(Bytes png, std::size_t at, std::uint8_t value) {
    png[at] = value;
    const uLong crc = crc32(0, png.data() + 12, 17);  // the type and the 13 bytes of the header
    for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    return png;
}

Bytes withChunk(int colourType, int depth, const std::string& type, const Bytes& data) {
    Image im{8, 8, depth, colourType, false};
    im.before.push_back({type, data});
    return pngtest::makePng(im);
}

// The image data split by another chunk.
Bytes dataApart() {
    const Bytes png = pngtest::makePng({8, 8, 8, 2, false});
    const std::size_t idat = 8 + 25;  // after the signature and the header chunk
    Bytes out(png.begin(), png.begin() + static_cast<long>(idat));
    const Bytes data(png.begin() + static_cast<long>(idat), png.end() - 12);
    out.insert(out.end(), data.begin(), data.end());
    pngtest::chunk(out, "tEXt", {'a', 0, 'b'});
    out.insert(out.end(), data.begin(), data.end());
    pngtest::chunk(out, "IEND", {});
    return out;
}

TEST(PngHeader, ReadsTheHeaderAndTheChunksBeforeTheData) {
    const Bytes png = withChunk(3, 4, "PLTE", {1, 2, 3, 4, 5, 6});
    std::string why;
    const auto header = korvi::readPngHeader(png.data(), png.size(), &why);
    ASSERT_TRUE(header) << why;
    EXPECT_EQ(header->width, 8);
    EXPECT_EQ(header->bitDepth, 4);
    EXPECT_TRUE(header->indexed());
    EXPECT_EQ(header->sampleBits(), 4);
    ASSERT_EQ(header->palette.size(), 2u);
    EXPECT_EQ(header->palette[1], 0x060504u);
    EXPECT_EQ(header->samplePalette().size(), 16u) << "every index has a colour";
    const Bytes text = withChunk(2, 8, "tEXt", {'k', 0, 'v'});
    EXPECT_TRUE(korvi::readPngHeader(text.data(), text.size(), nullptr)) << "an ancillary chunk is passed over";
    EXPECT_FALSE(korvi::readPngHeader(text.data(), 8 + 25 + 15, nullptr)) << "a file cut short";
}

TEST(PngHeader, RefusesEachFaultOfStructure) {
    const Bytes good = pngtest::makePng({8, 8, 8, 2, false});
    // The header's fields from byte 16: width, height, depth (24), colour
    // type (25), compression, filter and interlace methods (26 to 28).
    Bytes flipped = good;
    flipped[30] ^= 1;
    const Bytes noEnd(good.begin(), good.end() - 12);
    const Bytes cut(good.begin(), good.begin() + 45);
    struct Case {
        const char* name;
        Bytes png;
        const char* reason;
    } cases[] = {
        {"signature", withHeaderByte(good, 1, 'Q'), "not PNG"},
        {"checksum", flipped, "checksum"},
        {"no pixels", withHeaderByte(good, 19, 0), "no pixels"},
        {"too wide", withHeaderByte(good, 17, 1), "larger than 65535"},
        {"depth 4 of RGB", withHeaderByte(good, 24, 4), "do not go together"},
        {"interlace method 2", withHeaderByte(good, 28, 2), "not defined"},
        {"no end chunk", noEnd, "ends before its end chunk"},
        {"cut in a chunk", cut, "runs past"},
        {"palette image without palette", pngtest::makePng({8, 8, 4, 3, false}), "without a palette"},
        {"palette in a grey image", withChunk(0, 8, "PLTE", {1, 2, 3}), "grey image"},
        {"palette past its indices", withChunk(3, 1, "PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}), "longer than its indices"},
        {"transparency in RGBA", withChunk(6, 8, "tRNS", {0, 1}), "with alpha"},
        {"unknown critical chunk", withChunk(2, 8, "ABCD", {1}), "must be known"},
        {"image data apart", dataApart(), "apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(korvi::readPngHeader(c.png.data(), c.png.size(), &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
