// Whole documents through the exports: brush patterns (plain and masked,
// stored once, placed and rendered), and the colour modes as readers see
// them (qpdf, poppler, MuPDF).
#include "engine/api/drawing_calls.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/color_fixtures.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

namespace api = korvi::api;

namespace {

using colortest::ColorStore;
using enginetest::inflateAll;
using enginetest::objectText;
using enginetest::streamData;
using testsupport::quote;
using testsupport::run;

// A brush tile: the request, its palette, then its rows padded to 32 bits.
struct Tile {
    // The exports receive a single pointer to the request, so header, palette and pixels are laid
    // out in one block without gaps. Source and target sizes are equal, which means no resampling
    // unless a test changes the header afterwards. With no rows the block is just the header and
    // palette, for pictures whose rows are sent separately.
    Tile(int width, int height, int bits, std::vector<std::uint32_t> palette,
         const std::vector<std::vector<std::uint8_t>>& rows) {
        ImageRequest r{};
        r.sourceWidth = r.targetWidth = width;
        r.sourceHeight = r.targetHeight = height;
        r.bitsPerPixel = static_cast<std::uint8_t>(bits);
        r.paletteCount = static_cast<std::int32_t>(palette.size());
        bytes.resize(sizeof r + palette.size() * 4);
        std::memcpy(bytes.data(), &r, sizeof r);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!palette.empty()) std::memcpy(bytes.data() + sizeof r, palette.data(), palette.size() * 4);
        // Rounds the row up to whole 32-bit words: 8 pixels of 1 bit give (8 + 31) / 32 * 4 = 4
        // bytes, and 8 pixels of 8 bits give 95 / 32 * 4 = 8.
        const std::size_t stride = (static_cast<std::size_t>(bits) * width + 31) / 32 * 4;
        for (const auto& row : rows) {
            // A row may be shorter than the stride, and the rest stays zero; a longer one would
            // not fit the buffer.
            std::vector<std::uint8_t> padded(stride, 0);
            std::copy(row.begin(), row.end(), padded.begin());
            bytes.insert(bytes.end(), padded.begin(), padded.end());
        }
    }
    // The pointer leads into bytes, so it is good as long as the tile lives and its vector is not
    // resized.
    const ImageRequest* get() const { return reinterpret_cast<const ImageRequest*>(bytes.data()); }
    std::vector<std::uint8_t> bytes;
};

// The position in the palette is the pixel value: a 0 bit is black, a 1 bit white.
const std::vector<std::uint32_t> kBlackWhite = {0x000000, 0xFFFFFF};
// An 8 x 8 tile that tells rows and columns apart: row y has its bits set
// (white) from column y on, so black is the lower left triangle.
const std::vector<std::vector<std::uint8_t>> kTriangle = {{0x7F}, {0x3F}, {0x1F}, {0x0F}, {0x07}, {0x03}, {0x01}, {0x00}};

Tile triangleTile() { return Tile(8, 8, 1, kBlackWhite, kTriangle); }

// The same pixels as 8 bits per pixel: index 0 black, 1 white.
Tile triangleTile8() {
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint8_t bits : {0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00}) {
        std::vector<std::uint8_t> row;
        // The highest bit is the leftmost pixel, so 0x7F becomes 0, 1, 1, 1, 1, 1, 1, 1: one black
        // pixel, then seven white ones.
        for (int x = 0; x < 8; ++x) row.push_back((bits >> (7 - x)) & 1);
        rows.push_back(row);
    }
    return Tile(8, 8, 8, kBlackWhite, rows);
}

std::string contentOf(const std::string& file) {
    std::smatch m;
    // Follows the first /Contents reference in the file, which suits documents of one page;
    // without a reference the result is empty.
    if (!std::regex_search(file, m, std::regex(R"(/Contents (\d+) 0 R)"))) return {};
    return inflateAll(streamData(file, std::stoi(m[1])));
}

// The number of the object that holds `text`, or 0.
int objectWith(const std::string& file, const std::string& text) {
    const std::size_t at = file.find(text);
    if (at == std::string::npos) return 0;
    // Searches backwards from the text for the nearest object header, then for the start of that
    // line; what lies between the two is the number. Only the first occurrence of the text counts,
    // so callers pass text that identifies the object they want.
    const std::size_t head = file.rfind(" 0 obj\r\n", at);
    std::size_t start = file.rfind('\n', head);
    return std::stoi(file.substr(start + 1, head - start - 1));
}

// One page of 200 x 240 points filled by `fill` over its whole area.
std::string writePage(const std::string& path, int mode, const std::function<void(KORVI_HANDLE)>& fill) {
    apitest::Options o;
    o.colorMode = mode;
    KORVI_HANDLE h = apitest::open(path, o);
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string; EXPECT is used instead.
    EXPECT_NE(h, nullptr);
    api::beginPage(h, 200, 240);
    fill(h);
    api::endPage(h);
    // The document has to be finished before the file is read back, since its last parts are
    // written then.
    EXPECT_TRUE(apitest::finished(h));
    return testsupport::readFile(path);
}

// Paints the whole page with whatever fill is selected at that moment, so the pattern or colour
// must be set before this call.
void fillPage(KORVI_HANDLE h) {
    api::rectangle(h, 0, 0, 200, 240);
    api::fillAndStrokePath(h, 2);
}

void expectQpdfAccepts(const std::string& path) {
    // qpdf returns 0 only for a file without errors or warnings; warnings alone give exit code 3
    // and fail the check too.
    const auto r = run("qpdf --check " + quote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// GoogleTest builds a new fixture object for each test, so tests do not share a directory. dir is
// declared before path because path is made from it.
class PatternApi : public ::testing::Test {
protected:
    testsupport::ScratchDir dir;
    std::string path = dir.file("pattern.pdf");
};

TEST_F(PatternApi, OneBrushUsedTwiceIsOnePatternListedOnce) {
    const Tile tile = triangleTile();
    const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
        for (int i = 0; i < 2; ++i) {
            api::fillWithPattern(h, tile.get());
            fillPage(h);
        }
    });
    const std::string content = contentOf(file);
    const std::regex fill("/Pattern cs\r\n/P1 scn\r\n");
    // Both selections are written to the content, though they name the same pattern; what is
    // stored once is the pattern object and its resource entry.
    EXPECT_EQ(std::distance(std::sregex_iterator(content.begin(), content.end(), fill), std::sregex_iterator()), 2)
        << content;
    EXPECT_EQ(content.find("/P2"), std::string::npos);
    const int pattern = objectWith(file, "/Type/Pattern");
    ASSERT_NE(pattern, 0);
    EXPECT_NE(file.find("/Pattern\r\n<<\r\n/P1 " + std::to_string(pattern) + " 0 R\r\n>>\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Cs0 /Pattern\r\n"), std::string::npos);
    const std::string body = objectText(file, pattern);
    // The cell is a unit square that the matrix scales to 1.92 by 0.96 points, which is 8 pixels
    // of 0.24 by 0.12. The negative height makes pattern y run down the page from 222.99.
    for (const char* entry : {"/PaintType 1\r\n", "/Matrix[1.92 0 0 -0.96 144.6 222.99]\r\n", "/XStep 1\r\n",
                              "/BBox[0 0 1 1]\r\n", "/ProcSet [ /PDF /ImageI ]\r\n"})
        EXPECT_NE(body.find(entry), std::string::npos) << entry << " in " << body;
    // An image has its top row at y = 1 of the unit square. This flip moves it to y = 0, which the
    // pattern matrix puts at 222.99, so the top row ends up highest on the page.
    EXPECT_EQ(inflateAll(streamData(file, pattern)), "q\r\n1 0 0 -1 0 1 cm\r\n/Im1 Do\r\nQ\r\n");
    expectQpdfAccepts(path);
}

TEST_F(PatternApi, MaskedPatternPaintsTheArmedColourThroughAOneBitStencil) {
    struct Case {
        const char* name;
        Tile tile;
    } cases[] = {
        {"1-bit tile", triangleTile()},
        // Pixels in the armed colour (black here) paint, the rest stay clear:
        // the same stencil as the 1-bit tile.
        {"8-bit tile", triangleTile8()},
    };
    for (const Case& c : cases) {
        const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
            // The armed colour is taken when the pattern is selected: it is disarmed again before
            // the page is filled, and the fill still uses the masked pattern.
            api::armTransparentColour(h, 0x000000);
            api::fillWithPattern(h, c.tile.get());
            api::disarmTransparentColour(h);
            fillPage(h);
        });
        // An uncoloured pattern gets its colour at the point of use, so the three components stand
        // before the pattern name.
        EXPECT_NE(contentOf(file).find("/Cs2 cs\r\n0 0 0 /P1 scn\r\n"), std::string::npos) << c.name;
        EXPECT_TRUE(std::regex_search(file, std::regex(R"(/Cs2 (\d+) 0 R\r\n)"))) << c.name;
        EXPECT_NE(file.find("[/Pattern /DeviceRGB]\r\n"), std::string::npos) << c.name;
        const int pattern = objectWith(file, "/Type/Pattern");
        // Paint type 2 means that the cell gives just the shape, and the colour comes from the scn
        // operator.
        EXPECT_NE(objectText(file, pattern).find("/PaintType 2\r\n"), std::string::npos) << c.name;
        std::string stencil;
        // In an image mask a 0 bit paints by default and a 1 bit leaves the page as it was. Black
        // is index 0 here, so the stencil equals the bits of the tile: 0x7F paints the leftmost
        // pixel of the first row.
        for (const auto& row : kTriangle) stencil += static_cast<char>(row[0]);
        EXPECT_EQ(inflateAll(streamData(file, pattern)),
                  "q\r\n1 0 0 -1 0 1 cm\r\nBI\r\n/BPC 1\r\n/H 8\r\n/W 8\r\n/IM true\r\nID\r" + stencil + "\rEI\r\nQ\r\n")
            << c.name;
        expectQpdfAccepts(path);
    }
}

TEST_F(PatternApi, MaskedColourIsWrittenInTheDocumentsMode) {
    // The store is declared outside the loop so that it covers all the documents. It offers an
    // sRGB profile and none for CMYK, so mode 3 has to do without one.
    ColorStore store({colortest::kSrgb});
    struct Case {
        int mode;
        const char* text;
    } cases[] = {
        {0, "/Cs2 cs\r\n1.00000 0 0 /P1 scn\r\n"},
        {1, "/Cs2 cs\r\n1.00000 0 0 /P1 scn\r\n"},
        // No CMYK profile: the fixed formula, four components.
        {3, "/Cs2 cs\r\n0 1.00000 1.00000 0 /P1 scn\r\n"},
    };
    for (const Case& c : cases) {
        const Tile tile = triangleTile();
        const std::string file = writePage(path, c.mode, [&](KORVI_HANDLE h) {
            // Pure red, with red in the low byte. In CMYK it becomes no cyan, full magenta, full
            // yellow and no black: 0 1 1 0. No disarm is needed, as each case opens its own
            // document.
            api::armTransparentColour(h, 0x0000FF);
            api::fillWithPattern(h, tile.get());
            fillPage(h);
        });
        EXPECT_NE(contentOf(file).find(c.text), std::string::npos) << c.mode << ": " << contentOf(file);
        expectQpdfAccepts(path);
    }
}

// The mask is part of what makes two patterns equal. Plain, masked, plain gives P1, P2, P1: the
// third call finds the first pattern again instead of making a P3. Selecting a pattern is enough
// to write its operators, so nothing is painted here.
TEST_F(PatternApi, MaskedAndPlainTilesOfTheSamePixelsAreDifferentPatterns) {
    const Tile tile = triangleTile();
    const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
        api::fillWithPattern(h, tile.get());
        api::armTransparentColour(h, 0x00FF00);
        api::fillWithPattern(h, tile.get());
        api::disarmTransparentColour(h);
        api::fillWithPattern(h, tile.get());
    });
    const std::string content = contentOf(file);
    EXPECT_NE(content.find("/Pattern cs\r\n/P1 scn\r\n/Cs2 cs\r\n0 1.00000 0 /P2 scn\r\n/Pattern cs\r\n/P1 scn\r\n"),
              std::string::npos)
        << content;
    EXPECT_NE(file.find("/Cs0 /Pattern\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/Pattern\r\n<<\r\n/P1 \d+ 0 R\r\n/P2 \d+ 0 R\r\n>>)")));
}

TEST_F(PatternApi, PlainTileEqualToAPictureReusesItsImage) {
    const Tile tile = triangleTile();
    const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
        ImageClassSettings none{};  // black and white without a filter, as the pattern's own
        ImageClassSettings flate{};
        flate.compression = 1;
        // The settings decide how the picture is stored, and they must match those the pattern
        // uses for its own image; otherwise the two would not be the same object.
        ASSERT_EQ(api::beginImage(h, tile.get(), &flate, &flate, &none), 1);
        for (const auto& row : kTriangle) api::addImageRow(h, row.data(), 4);
        const ImagePlacement place{50, 0, 0, 50, 10, 60};
        api::placeImage(h, &place);
        // The picture comes first, so its image already exists when the pattern looks for one with
        // equal pixels.
        api::fillWithPattern(h, tile.get());
    });
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, std::regex(R"(/XObject\r\n<<\r\n/Im1 (\d+) 0 R\r\n>>)")));
    const std::string image = m[1];
    // The inner find gives the first image and the outer one starts just behind it, so npos means
    // there is no second.
    EXPECT_EQ(file.find("/Subtype/Image", file.find("/Subtype/Image") + 1), std::string::npos) << "one image";
    // The pattern has its own resource dictionary, and that must lead to the same object number as
    // the page's /Im1.
    EXPECT_NE(objectText(file, objectWith(file, "/Type/Pattern")).find("/Im1 " + image + " 0 R"), std::string::npos);
}

TEST_F(PatternApi, BadTilesWriteNothing) {
    Tile wide = triangleTile();
    // Changes the width in the header alone, so the request claims a tile of 1048576 pixels across
    // while the block still holds 8 by 8.
    reinterpret_cast<ImageRequest*>(wide.bytes.data())->sourceWidth = 1 << 20;
    // A depth of 2 bits per pixel, here without a palette, is refused as well.
    Tile twoBits(8, 8, 2, {}, kTriangle);
    const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
        api::fillWithPattern(h, nullptr);
        api::fillWithPattern(h, wide.get());
        api::fillWithPattern(h, twoBits.get());
    });
    EXPECT_EQ(contentOf(file), "");
    // A null handle has to be tolerated: the call gives no result to compare, so returning
    // normally is the whole check.
    api::fillWithPattern(nullptr, triangleTile().get());
}

// The origin is measured from the top of the page: y = 20 becomes 240 - 20 = 220, and the height
// turns negative so that the rows run down. A width that is zero or not a number discards the
// whole cell, including the valid height and origin, and the fixed matrix is used.
TEST_F(PatternApi, CellsGivenByTheDriverPlaceTheTileAtItsOrigin) {
    const struct {
        const char* name;
        double width, height, x, y;
        const char* matrix;
    } cases[] = {
        {"8 by 4 points from (10, 20)", 8, 4, 10, 20, "/Matrix[8.00000 0 0 -4.00000 10.00000 220.00000]\r\n"},
        {"a quarter point from the corner", 0.25, 0.25, 0, 0, "/Matrix[0.25000 0 0 -0.25000 0 240.00000]\r\n"},
        {"no width: the fixed cell", 0, 4, 10, 20, "/Matrix[1.92 0 0 -0.96 144.6 222.99]\r\n"},
        {"not a number: the fixed cell", std::nan(""), 4, 10, 20, "/Matrix[1.92 0 0 -0.96 144.6 222.99]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tile tile = triangleTile();
        const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
            // The cell must be set before the pattern is selected, because the matrix belongs to
            // the pattern object made at that point.
            api::setPatternCell(h, c.width, c.height, c.x, c.y);
            api::fillWithPattern(h, tile.get());
            fillPage(h);
        });
        EXPECT_NE(objectText(file, objectWith(file, "/Type/Pattern")).find(c.matrix), std::string::npos);
        expectQpdfAccepts(path);
    }
    // One tile in two cells is two patterns; in the same cell again, one.
    const Tile tile = triangleTile();
    const std::string file = writePage(path, 0, [&](KORVI_HANDLE h) {
        // Origins 0, 3 and 0 should give P1, P2 and P1 again, so P2 has to appear in the content
        // and P3 must not.
        for (double origin : {0.0, 3.0, 0.0}) {
            api::setPatternCell(h, 8, 8, origin, 0);
            api::fillWithPattern(h, tile.get());
            fillPage(h);
        }
    });
    const std::string content = contentOf(file);
    EXPECT_NE(content.find("/P2 scn"), std::string::npos) << content;
    EXPECT_EQ(content.find("/P3 scn"), std::string::npos) << content;
    api::setPatternCell(nullptr, 1, 1, 0, 0);
}

// The tile's pixels as a renderer shows them: one tile pixel is 0.24 by 0.12
// points from (144.6, 222.99), rows going down; at 1200 dpi 4 by 2 pixels.
void expectTriangleRendered(const std::string& raster, int width, const char* renderer) {
    // One point is 1200 / 72 = 16.67 device pixels, so a tile pixel of 0.24 by 0.12 points covers
    // 4 by 2 of them.
    constexpr double kScale = 1200.0 / 72;
    // Mismatches are counted and reported once, instead of up to 3 * 8 * 8 = 192 separate
    // failures.
    int wrong = 0;
    // Three neighbouring cells show that the tile repeats every 1.92 points and not just that it
    // is drawn once.
    for (int cell = 0; cell < 3; ++cell)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Samples the middle of the tile pixel, away from edges where renderers may round
                // differently. For the first one, (144.6 + 0.12) * 16.67 = 2412, between its edges
                // at 2410 and 2414.
                const double px = (144.6 + cell * 1.92 + (x + 0.5) * 0.24) * kScale;
                // Page y grows upwards and raster rows grow downwards, hence the subtraction from
                // 240: the first row is at (240 - 222.93) * 16.67 = 284.5, which is cut to raster
                // row 284.
                const double py = (240 - (222.99 - (y + 0.5) * 0.12)) * kScale;
                const auto value = static_cast<unsigned char>(raster[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)]);
                const bool black = ((kTriangle[y][0] >> (7 - x)) & 1) == 0;
                if ((value < 128) != black) ++wrong;
            }
    EXPECT_EQ(wrong, 0) << renderer;
}

// The body of a binary PGM file.
std::string pgmPixels(const std::string& pgm, int& width) {
    std::istringstream in(pgm);
    std::string magic;
    int height, maxValue;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. It is taken with get()
    // because skipping whitespace would also swallow pixels that happen to have such a value.
    in.get();
    return pgm.substr(static_cast<std::size_t>(in.tellg()));
}

TEST_F(PatternApi, RenderersRepeatTheTileAsDrawn) {
    if (!testsupport::haveTool("pdftoppm") || !testsupport::haveTool("mutool")) GTEST_SKIP() << "no renderers";
    const Tile tile = triangleTile();
    writePage(path, 0, [&](KORVI_HANDLE h) {
        api::fillWithPattern(h, tile.get());
        fillPage(h);
    });
    // Smoothing is switched off so that the samples are plain black or white. pdftoppm adds the
    // page number to the name it is given, which is why the file read next is poppler-1.pgm.
    ASSERT_EQ(run("pdftoppm -r 1200 -gray -aa no -aaVector no " + quote(path) + " " + quote(dir.file("poppler"))).exitCode, 0);
    int width = 0;
    const std::string poppler = pgmPixels(testsupport::readFile(dir.file("poppler-1.pgm")), width);
    expectTriangleRendered(poppler, width, "poppler");
    // Resolution and smoothing match the run above, so the same sample points apply to both
    // rasters.
    ASSERT_EQ(run("mutool draw -q -r 1200 -c gray -A 0 -o " + quote(dir.file("mupdf.pgm")) + " " + quote(path)).exitCode, 0);
    const std::string mupdf = pgmPixels(testsupport::readFile(dir.file("mupdf.pgm")), width);
    expectTriangleRendered(mupdf, width, "mupdf");
}

class ColourDocument : public ::testing::Test {
protected:
    testsupport::ScratchDir dir;
    std::string path = dir.file("colour.pdf");
};

// One page in each mode as readers see it: in modes 1 to 3 the profile
// embedded whole, with the right number of components, and 24-bit pictures
// as CMYK in mode 3.
TEST_F(ColourDocument, EachModeEmbedsItsProfileAndReadersAcceptIt) {
    ColorStore store({colortest::kAdobe, colortest::kSwop});
    struct Case {
        int mode;
        const char* profile;  // embedded; none for device RGB
        int components;
        const char* fill;     // the red fill as written (regex)
    } cases[] = {{0, nullptr, 3, R"(1\.00000 0 0 rg\r\n)"},
                 {1, colortest::screenProfileOr(colortest::kAdobe), 3, R"(/Cs1 cs 1\.00000 0 0 scn\r\n)"},
                 // Converted by the colour engine: red is inside the wider gamut.
                 {2, colortest::kAdobe, 3, R"(/Cs1 cs 0\.[0-9]+ 0(\.[0-9]+)? 0(\.[0-9]+)? scn\r\n)"},
                 {3, colortest::kSwop, 4, R"(/Cs1 cs ([0-9.]+ ){4}scn\r\n)"}};
    for (const Case& c : cases) {
        DocInfoBlock info = apitest::infoFor(path);
        // Opened directly and not through writePage(), because the profiles are chosen by the
        // descriptions passed here.
        KORVI_HANDLE h = api::openDocument(&info, 1, 4, 0, c.mode, 0, colortest::kAdobeDescription,
                                           colortest::kSwopDescription, nullptr, 0);
        ASSERT_NE(h, nullptr);
        api::beginPage(h, 200, 240);
        api::setFillColour(h, 0x0000FF);
        fillPage(h);
        // A 24-bit picture of 70 x 70 red pixels.
        Tile picture(70, 70, 24, {}, {});
        const ImageClassSettings flate{0, {}, 0, 0, 1, 75, {}};
        ASSERT_EQ(api::beginImage(h, picture.get(), &flate, &flate, &flate), 1);
        const std::vector<std::uint8_t> row = [] {
            std::vector<std::uint8_t> r;
            // Rows carry red in the first byte. This is the same red as the fill colour 0x0000FF
            // above, where red is the lowest byte.
            for (int x = 0; x < 70; ++x) r.insert(r.end(), {255, 0, 0});
            return r;
        }();
        for (int y = 0; y < 70; ++y) api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
        const ImagePlacement place{50, 0, 0, 50, 10, 60};
        api::placeImage(h, &place);
        api::endPage(h);
        ASSERT_TRUE(apitest::finished(h));

        expectQpdfAccepts(path);
        const std::string file = testsupport::readFile(path);
        const auto images = run("pdfimages -list " + quote(path));
        const std::string space = c.profile ? "icc" : "rgb";
        // pdfimages lists the colour space and the component count of the picture: icc with 3 or 4
        // when a profile is embedded, rgb with 3 in mode 0.
        EXPECT_TRUE(std::regex_search(
            images.output, std::regex("image +70 +70 +" + space + " +" + std::to_string(c.components))))
            << images.output;
        const std::string content = contentOf(file);
        EXPECT_TRUE(std::regex_search(content, std::regex(c.fill))) << c.mode << ": " << content;
        std::smatch m;
        // Without a profile there is no chain to follow, so it is enough that the file has no ICC
        // colour space at all.
        if (!c.profile) {
            EXPECT_EQ(file.find("/ICCBased"), std::string::npos);
            continue;
        }
        // Goes from the page's /Cs1 to the colour space array, and from there to the profile
        // stream. The array is kept in a variable because the match results point into the string
        // that was searched.
        ASSERT_TRUE(std::regex_search(file, m, std::regex(R"(/Cs1 (\d+) 0 R)")));
        const std::string array = objectText(file, std::stoi(m[1]));
        ASSERT_TRUE(std::regex_search(array, m, std::regex(R"(\[/ICCBased (\d+) 0 R\])"))) << array;
        const int profile = std::stoi(m[1]);
        // The stream must hold the profile byte for byte, so that readers work with the same data
        // as the installed file.
        EXPECT_EQ(inflateAll(streamData(file, profile)), colortest::profileBytes(c.profile)) << c.mode;
        const auto shown = run("mutool show " + quote(path) + " " + std::to_string(profile));
        // /N tells readers how many components the profile takes; it has to agree with the number
        // of values written in front of scn.
        EXPECT_NE(shown.output.find("/N " + std::to_string(c.components)), std::string::npos) << shown.output;
    }
}

// A downsampled picture in the CMYK mode keeps its colour: rows arrive as
// RGB and become CMYK only after resampling.
TEST_F(ColourDocument, DownsampledPictureInCmykKeepsItsColour) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    ColorStore store({colortest::kSwop});
    DocInfoBlock info = apitest::infoFor(path);
    KORVI_HANDLE h = api::openDocument(&info, 1, 4, 0, 3, 0, "", colortest::kSwopDescription, nullptr, 0);
    ASSERT_NE(h, nullptr);
    api::beginPage(h, 100, 100);
    Tile picture(80, 80, 24, {}, {});
    auto* request = reinterpret_cast<ImageRequest*>(picture.bytes.data());
    // Halves the picture in each direction, from 80 to 40 pixels. The header has to be changed
    // before beginImage() is given it, while the rows are still sent at the full source size.
    request->targetWidth = request->targetHeight = 40;
    request->downsampleMethod = 1;
    const ImageClassSettings flate{0, {}, 0, 0, 1, 75, {}};
    ASSERT_EQ(api::beginImage(h, picture.get(), &flate, &flate, &flate), 1);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 80; ++x) row.insert(row.end(), {255, 0, 0});
    for (int y = 0; y < 80; ++y) api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
    // The picture covers the whole page of 100 by 100 points, so the pixel taken from the middle
    // is certain to lie inside it.
    const ImagePlacement place{100, 0, 0, 100, 0, 100};
    api::placeImage(h, &place);
    api::endPage(h);
    ASSERT_TRUE(apitest::finished(h));
    // At 72 dpi a pixel is one point, and the options cut out the single pixel at (50, 50).
    ASSERT_EQ(run("pdftoppm -r 72 -x 50 -y 50 -W 1 -H 1 " + quote(path) + " " + quote(dir.file("dot"))).exitCode, 0);
    const std::string ppm = testsupport::readFile(dir.file("dot-1.ppm"));
    // With an image of one pixel, the last three bytes of the file are its red, green and blue.
    const std::string rgb = ppm.substr(ppm.size() - 3);
    // The limits are wide because going to CMYK and back shifts the shade; a mix-up of channels or
    // components would still fall outside them.
    EXPECT_GT(static_cast<unsigned char>(rgb[0]), 180);
    EXPECT_LT(static_cast<unsigned char>(rgb[1]), 90);
    EXPECT_LT(static_cast<unsigned char>(rgb[2]), 90);
}

}  // namespace
