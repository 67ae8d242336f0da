// The bitmap entries: what DrvCopyBits, DrvStretchBlt and DrvBitBlt make of
// source bitmaps (the colours poppler shows, the sizes pdfimages lists), of
// raster operations and of pattern fills, and the brush tiles' cells.
#include "drawing_job.h"

#include "gfxdriver/downsample_plan.h"
#include "gfxdriver/draw_pieces.h"
#include "hostgdi/services/engine_objects.h"
#include "tests/engine/jpeg_fixtures.h"
#include "tests/engine/png_fixtures.h"

#include <algorithm>
#include <cstring>

using namespace korvipdf;  // the driver's internals under test

namespace {

using gfxtest::closedFigure;
using gfxtest::countLines;
using gfxtest::DrawingJob;
using gfxtest::Solid;
using hostgdi::HostBrush;
using hostgdi::HostClip;
using hostgdi::HostPath;
using hostgdi::HostXlate;

// A bitmap of the graphics engine over the test's bytes.
struct Source {
    // The surface is laid over `bytes` without a copy, so the rows are moved into the member first
    // and must stay in place until the destructor has deleted the surface.
    Source(LONG width, LONG height, ULONG format, std::vector<unsigned char> rows, LONG stride, bool topDown = true)
        : bytes(std::move(rows)) {
        handle = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{width, height}, stride, format,
                                                         topDown ? BMF_TOPDOWN : 0, bytes.data()));
        so = hostgdi::engineSurface(handle);
    }
    ~Source() { EngDeleteSurface(handle); }
    std::vector<unsigned char> bytes;
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};


// A pattern brush realized through the driver from a bitmap.
struct PatternBrush : HostBrush {
    // The colour 0xFFFFFFFF marks a brush that has no solid colour and must be realized.
    // HS_DDI_MAX + 1 lies past the hatch styles, so the pattern surface decides. The callback
    // keeps bare pointers: target, pattern and translation must outlive the brush.
    PatternBrush(SURFOBJ* target, SURFOBJ* pattern, XLATEOBJ* xlate) {
        bo.iSolidColor = 0xFFFFFFFF;
        realize = [=](BRUSHOBJ* b) { return DrvRealizeBrush(b, target, pattern, nullptr, xlate, HS_DDI_MAX + 1) == TRUE; };
    }
};

// Compares the three colour bytes separately and ignores the top byte. A channel may differ by up
// to 8, so 0xF8 passes for 0xFF while 0xF0 does not.
bool near(std::uint32_t a, std::uint32_t b) {
    for (int k = 0; k < 24; k += 8)
        if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > 8) return false;
    return true;
}

void square(HostPath& path, double l, double t, double r, double b) {
    closedFigure(path, {{l, t}, {r, t}, {r, b}, {l, b}});
}

// imageList() reads the file at pdf_, so a test has to draw its page first. It lists placements,
// not stored objects: an image drawn twice gives two entries.
class BitmapCalls : public DrawingJob {
protected:
    // pdfimages -list: "width height colour" of each image.
    std::vector<std::string> imageList() {
        const auto r = testsupport::run("pdfimages -list " + testsupport::quote(pdf_));
        std::vector<std::string> out;
        std::istringstream in(r.output);
        std::string line;
        for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
        }
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string page, num, type, width, height, colour;
            if (f >> page >> num >> type >> width >> height >> colour) out.push_back(width + " " + height + " " + colour);
        }
        return out;
    }
};

// How a case has pixel values turned into colours: None passes a null translation, Swapped,
// Identity and Masks565 give red, green and blue masks, and Table looks the value up in the case's
// colour list.
enum class Xlate { None, Swapped, Identity, Table, Masks565 };

TEST_F(BitmapCalls, SourcePixelsReachThePageInTheirColours) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const std::uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    // Colours are written with red in the low byte. The 4-bit bytes 0x01 0x20 hold the indices 0,
    // 1, 2, 0, so columns 1 and 2 show red and blue. In the 1-bit byte 0x10 the leftmost pixel is
    // the high bit, so pixel 3 is 1 (red) and pixel 4 is 0 (green).
    const struct {
        const char* name;
        LONG width, height;
        ULONG format;
        std::vector<unsigned char> rows;
        LONG stride;
        bool topDown;
        Xlate xlate;
        std::vector<ULONG> table;
        RECTL from;
        std::uint32_t first, last;  // the colours of the first and the last source pixel drawn
    } cases[] = {
        {"24-bit blue-green-red, translation swaps red and blue", 2, 1, BMF_24BPP, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}, 8,
         true, Xlate::Swapped, {}, {0, 0, 2, 1}, red, blue},
        {"24-bit red-green-blue, identity translation", 2, 1, BMF_24BPP, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}, 8, true,
         Xlate::Identity, {}, {0, 0, 2, 1}, red, blue},
        {"32-bit, identity translation: three bytes a pixel", 2, 1, BMF_32BPP, {0xFF, 0, 0, 0x77, 0, 0xFF, 0, 0x77}, 8,
         true, Xlate::Identity, {}, {0, 0, 2, 1}, red, green},
        {"32-bit without a translation: the default masks", 2, 1, BMF_32BPP, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}, 8, true,
         Xlate::None, {}, {0, 0, 2, 1}, red, blue},
        {"16-bit without a translation: 5-5-5", 2, 1, BMF_16BPP, {0x00, 0x7C, 0x1F, 0x00}, 4, true, Xlate::None, {},
         {0, 0, 2, 1}, red, blue},
        {"16-bit through 5-6-5 masks", 2, 1, BMF_16BPP, {0x00, 0xF8, 0xE0, 0x07}, 4, true, Xlate::Masks565, {},
         {0, 0, 2, 1}, red, green},
        {"8-bit through its palette", 2, 1, BMF_8BPP, {1, 0, 0, 0}, 4, true, Xlate::Table, {red, green},
         {0, 0, 2, 1}, green, red},
        {"4-bit from an odd pixel", 4, 1, BMF_4BPP, {0x01, 0x20, 0, 0}, 4, true, Xlate::Table, {0, red, blue},
         {1, 0, 3, 1}, red, blue},
        {"1-bit from pixel 3", 8, 1, BMF_1BPP, {0x10, 0, 0, 0}, 4, true, Xlate::Table, {green, red}, {3, 0, 5, 1},
         red, green},
        {"bottom-up rows: the first scan line is the top", 1, 2, BMF_24BPP, {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}, 4, false,
         Xlate::Swapped, {}, {0, 0, 1, 2}, red, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            Source source(c.width, c.height, c.format, c.rows, c.stride, c.topDown);
            ASSERT_TRUE(source.so);
            std::unique_ptr<HostXlate> xlate;
            // The masks pick red, green and blue out of the pixel read little-endian. The bytes 00
            // 00 FF make 0xFF0000, which is red under the swapped masks; under the identity masks
            // FF 00 00 is red.
            if (c.xlate == Xlate::Swapped) xlate = std::make_unique<HostXlate>(0xFF0000, 0xFF00, 0xFF);
            if (c.xlate == Xlate::Identity) xlate = std::make_unique<HostXlate>(0xFF, 0xFF00, 0xFF0000);
            if (c.xlate == Xlate::Masks565) xlate = std::make_unique<HostXlate>(0xF800, 0x7E0, 0x1F);
            if (c.xlate == Xlate::Table) xlate = std::make_unique<HostXlate>(c.table);
            RECTL target{0, 0, 100, 50}, from = c.from;
            EXPECT_TRUE(DrvStretchBlt(so, source.so, nullptr, nullptr, xlate ? &xlate->xo : nullptr, nullptr, nullptr,
                                      &target, &from, nullptr, 3));
        });
        const gfxtest::Raster r = renderPage();
        // Finds the middle of the first and the last source pixel as enlarged on the 100 by 50
        // target. Two columns give ax = 25, so the samples lie at x = 25 and 75; two rows give ay
        // = 12, so y = 12 and 38.
        const int sw = c.from.right - c.from.left, sh = c.from.bottom - c.from.top;
        const int ax = 50 / sw, ay = 25 / sh;
        EXPECT_TRUE(near(r.at(ax, ay), c.first)) << std::hex << r.at(ax, ay);
        EXPECT_TRUE(near(r.at(100 - ax, 50 - ay), c.last)) << std::hex << r.at(100 - ax, 50 - ay);
    }
}

TEST_F(BitmapCalls, ImagesAreDownsampledAndClippedToTheirSource) {
    if (!testsupport::haveTool("pdfimages")) GTEST_SKIP() << "pdfimages needed";
    // The target fixes the resolution: 3000 pixels over 144 points are 1500 ppi and come down to
    // 300 ppi over 2 inches, 600 pixels, while 100 rows over 1 inch stay. The image 63 pixels wide
    // has at least 500 ppi both ways and still keeps its size.
    const struct {
        const char* name;
        LONG width, height;
        POINTL from;
        RECTL target;  // points: 72 a inch
        const char* listed;  // "" when nothing is drawn
    } cases[] = {
        {"63 by 500 at 500 ppi: never downsampled", 63, 500, {0, 0}, {0, 0, 9, 72}, "63 500 rgb"},
        {"3000 wide at 2 inches (1500 ppi) gets 600", 3000, 100, {0, 0}, {0, 0, 144, 72}, "600 100 rgb"},
        {"a negative source origin narrows the source", 100, 70, {-30, 0}, {0, 0, 100, 70}, "70 70 rgb"},
        {"a source origin past the bitmap draws nothing", 100, 70, {0, 70}, {0, 0, 100, 70}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            const LONG stride = (c.width * 3 + 3) / 4 * 4;
            std::vector<unsigned char> rows(static_cast<std::size_t>(stride) * c.height);
            for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<unsigned char>(k * 7);
            Source source(c.width, c.height, BMF_24BPP, rows, stride);
            HostXlate swap(0xFF0000, 0xFF00, 0xFF);
            RECTL target = c.target;
            // The rectangle keeps the bitmap's full size at a shifted origin, so it can reach
            // outside the bitmap. From x = -30 it covers -30 to 70, which leaves 70 columns. From
            // y = 70 it starts just past the last row, and the call must still report success.
            RECTL from{c.from.x, c.from.y, c.from.x + c.width, c.from.y + c.height};
            EXPECT_TRUE(DrvStretchBlt(so, source.so, nullptr, nullptr, &swap.xo, nullptr, nullptr, &target, &from,
                                      nullptr, 3));
        });
        const auto images = imageList();
        if (*c.listed) {
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0], c.listed);
        } else {
            EXPECT_TRUE(images.empty());
        }
    }
}

// Inverting with the image, blackening a shape and inverting again leaves the image inside the
// shape and the old ground outside, where the two inversions cancel. The test wants the three
// calls written as one clipped image. Both transfers therefore use the same source and target.
TEST_F(BitmapCalls, ExclusiveOrTransfersDrawTheImageClippedToTheShapeBetweenThem) {
    std::vector<unsigned char> rows{0, 0, 0xFF, 0};
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        Source source(1, 1, BMF_24BPP, rows, 4);
        HostXlate swap(0xFF0000, 0xFF00, 0xFF);
        RECTL target{10, 10, 60, 60};
        POINTL from{0, 0};
        EXPECT_TRUE(DrvBitBlt(so, source.so, nullptr, nullptr, &swap.xo, &target, &from, nullptr, nullptr, nullptr, 0x6666));
        HostPath shape;
        square(shape, 20, 20, 40, 40);
        Solid black(0);
        POINTL origin{};
        EXPECT_TRUE(DrvFillPath(so, &shape.po, nullptr, &black.bo, &origin, 0x0D0D, FP_ALTERNATEMODE));
        EXPECT_TRUE(DrvBitBlt(so, source.so, nullptr, nullptr, &swap.xo, &target, &from, nullptr, nullptr, nullptr, 0x6666));
    });
    // The shape's top at y = 20 comes out as 700 with a negative height, because PDF measures
    // upwards from the foot of a page 720 points high. The outer q holds the clip and the inner
    // one the image, which is why two Q follow the Do.
    const std::string expected = "q\n20.00000 700.00000 20.00000 -20.00000 re\nh\nW* n\nq\n";
    const std::size_t at = content.find(expected);
    ASSERT_NE(at, std::string::npos) << content;
    const std::size_t image = content.find(" Do\nQ\nQ\n", at);
    EXPECT_NE(image, std::string::npos) << content;
    EXPECT_EQ(content.find("rg"), std::string::npos) << "the shape is not painted: " << content;
}

TEST_F(BitmapCalls, AnUnpairedExclusiveOrTransferEndsWithItsPage) {
    // The device context is driven step by step, since the inversion and the fill have to fall on
    // different pages of one document.
    auto dc = createDC(gfxtest::pointDevmode());
    ASSERT_TRUE(dc);
    const std::string path = handOver(*dc, "unpaired.pdf");
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    RECTL target{10, 10, 60, 60};
    EXPECT_TRUE(DrvBitBlt(dc->surface(), nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr,
                          nullptr, 0x6666));
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_GT(dc->startPage(), 0);
    HostPath shape;
    square(shape, 20, 20, 40, 40);
    Solid red(0x0000FF);
    POINTL origin{};
    // Were the inversion still pending, this fill could be taken for the shape between two
    // transfers, and its colour would not be written, as in the test before.
    EXPECT_TRUE(DrvFillPath(dc->surface(), &shape.po, nullptr, &red.bo, &origin, 0x0D0D, FP_ALTERNATEMODE));
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_GT(dc->endDoc(), 0);
    // qpdf writes the streams uncompressed, so that the page operators can be searched as text.
    const auto r = testsupport::run("qpdf --qdf --normalize-content=n --object-streams=disable " +
                                    testsupport::quote(path) + " -");
    std::string text = r.output;
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_NE(text.find("1.00000 0 0 rg\nf*"), std::string::npos) << "the second page's fill is painted";
}

TEST_F(BitmapCalls, PatternFillsUnderOneComplexClipShareOneClipAndOneBlock) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        HostClip clip;
        // The two rectangles make an L-shaped region; `a` lies in the upper one and `b` in the
        // lower. Both calls pass the same clip, so the second fill can join the block that the
        // first one opened.
        clip.setRegion({RECTL{0, 0, 100, 50}, RECTL{0, 50, 200, 100}});
        Solid blue(0xFF0000);
        RECTL a{10, 10, 50, 50}, b{60, 60, 120, 90};
        POINTL origin{};
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, &clip.co, nullptr, &a, nullptr, nullptr, &blue.bo, &origin, 0xF0F0));
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, &clip.co, nullptr, &b, nullptr, nullptr, &blue.bo, &origin, 0xF0F0));
    });
    EXPECT_EQ(countLines(content, "q"), 1) << content;
    EXPECT_EQ(countLines(content, "W* n"), 1) << content;
    EXPECT_EQ(countLines(content, "f"), 2) << content;
    EXPECT_EQ(countLines(content, "Q"), 1) << content;  // closed at the page's end
}

TEST_F(BitmapCalls, OperationsThatPaintNothingLeaveNoClipBehind) {
    // 0xAA is the raster operation that leaves the destination alone, and the low byte of a ROP4
    // is the foreground operation. The list also holds all zeros and all ones. Each call must
    // report success and write no clip.
    for (const ROP4 rop : {0x0000u, 0x00AAu, 0xAAAAu, 0xFFAAu, 0xFFFFu}) {
        SCOPED_TRACE(rop);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            HostClip clip;
            clip.setRegion({RECTL{0, 0, 10, 10}});
            RECTL target{0, 0, 10, 10};
            EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, &clip.co, nullptr, &target, nullptr, nullptr, nullptr, nullptr, rop));
            HostPath later;
            // This path lies wholly outside the 10 by 10 region and is drawn without a clip of its
            // own, so a clip left open would hide it.
            square(later, 100, 100, 200, 200);
            Solid red(0x0000FF);
            POINTL origin{};
            EXPECT_TRUE(DrvFillPath(so, &later.po, nullptr, &red.bo, &origin, 0x0D0D, FP_ALTERNATEMODE));
        });
        EXPECT_EQ(content.find("W"), std::string::npos) << content;
        EXPECT_EQ(countLines(content, "f*"), 1) << content;
    }
}

TEST_F(BitmapCalls, TransparencySwitchMasksPatternsInItsColourUntilItIsSwitchedOff) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // An 8 by 8 tile, bottom-up: its top four rows white, its lower four red.
    std::vector<unsigned char> rows(8 * 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* p = rows.data() + y * 24 + 3 * x;  // y = 0 is the bottom row
            // The bytes run blue, green, red: rows 0 to 3 become 00 00 FF, red, and rows 4 to 7
            // become FF FF FF, white.
            p[0] = y < 4 ? 0 : 0xFF, p[1] = y < 4 ? 0 : 0xFF, p[2] = 0xFF;
        }
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        Source tile(8, 8, BMF_24BPP, rows, 24, false);
        PatternBrush pattern(so, tile.so, nullptr);
        Solid white(0xFFFFFF);
        RECTL a{0, 0, 64, 64}, b{100, 0, 164, 64};
        POINTL origin{0, 2};
        // 0x5A5A, the exclusive or of pattern and destination, acts here as a switch: the first
        // call turns masking on and the same call again turns it off. The fill of `a` between them
        // is masked and that of `b` after them is plain, so two different colour spaces are
        // selected, each once.
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &a, nullptr, nullptr, &white.bo, nullptr, 0x5A5A));
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &a, nullptr, nullptr, &pattern.bo, &origin, 0xF0F0));
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &a, nullptr, nullptr, &white.bo, nullptr, 0x5A5A));
        EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &b, nullptr, nullptr, &pattern.bo, &origin, 0xF0F0));
    });
    EXPECT_EQ(countLines(content, "/Cs2 cs"), 1) << content;
    EXPECT_EQ(countLines(content, "/Pattern cs"), 1) << content;
    // The tile's cell is its 8 pixels at 72 dpi from the brush origin: rows
    // 2 to 5 white, 6 to 9 red. Masked, the white ones are the ones painted.
    const gfxtest::Raster r = renderPage();
    // These samples lie in `b`, the plain fill. The cell repeats every 8 rows from y = 2, so 3 and
    // 11 fall in white rows, 7 and 15 in red ones.
    EXPECT_TRUE(near(r.at(120, 3), 0xFFFFFF)) << std::hex << r.at(120, 3);
    EXPECT_TRUE(near(r.at(120, 7), 0x0000FF)) << std::hex << r.at(120, 7);
    EXPECT_TRUE(near(r.at(120, 11), 0xFFFFFF)) << std::hex << r.at(120, 11);
    EXPECT_TRUE(near(r.at(120, 15), 0x0000FF)) << std::hex << r.at(120, 15);
}

TEST_F(BitmapCalls, WhatTheDriverCannotDrawIsHandedBackAndRefusedOnTheDevice) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        RECTL target{0, 0, 10, 10};
        POINTL from{0, 0};
        Solid black(0);
        // Destination inversion: the engine's own transfer cannot read the device.
        EXPECT_FALSE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &black.bo, nullptr,
                               0x5555));
        // A source that is no bitmap of the engine: the target is erased, which the device refuses.
        EXPECT_FALSE(DrvCopyBits(so, so, nullptr, nullptr, &target, &from));
        // A format the driver does not know.
        std::vector<unsigned char> rows(4);
        Source odd(1, 1, BMF_8BPP, rows, 4);
        // The format is changed after the surface exists, so the odd value reaches the driver
        // without passing through EngCreateBitmap.
        odd.so->iBitmapFormat = 7;
        EXPECT_FALSE(DrvCopyBits(so, odd.so, nullptr, nullptr, &target, &from));
    });
    // A refused call must leave no graphics state open and no image placed.
    EXPECT_EQ(countLines(content, "q"), countLines(content, "Q")) << content;
    EXPECT_EQ(content.find("Do"), std::string::npos) << content;
}

TEST(ImageDownsampling, ThePlanReducesOnlyWhatIsAboveTheThreshold) {
    ImageClassSettings colour{};
    colour.method = 3;
    colour.target = 300;
    colour.threshold = 450;
    struct Case {
        int W, H;
        double inchesW, inchesH;
        korvipdf::DownsamplePlan expected;
    };
    // Width and height are judged separately, as pixels over inches. 2400 over 2 inches is 1200
    // ppi, above 450, and becomes 2 * 300 = 600; over 6 inches it is 400 ppi and stays, with
    // method 0 in the plan. 300 rows over 2 inches stay while the width shrinks. A width of 63
    // keeps both sides as they are. 100 pixels over 0.001 inch would come to 0.3, and the result
    // is held at 1.
    for (const Case& c : {Case{2400, 2400, 2, 2, {600, 600, 3}}, Case{2400, 2400, 6, 6, {2400, 2400, 0}},
                          Case{63, 4000, 0.01, 0.1, {63, 4000, 0}}, Case{2400, 600, 2, 2, {600, 600, 3}},
                          Case{2400, 300, 2, 2, {600, 300, 3}}, Case{100, 100, 0.001, 0.001, {1, 1, 3}}}) {
        const auto plan = korvipdf::planDownsampling(colour, c.W, c.H, c.inchesW, c.inchesH);
        EXPECT_EQ(plan.targetWidth, c.expected.targetWidth) << c.W << "x" << c.H;
        EXPECT_EQ(plan.targetHeight, c.expected.targetHeight) << c.W << "x" << c.H;
        EXPECT_EQ(plan.method, c.expected.method) << c.W << "x" << c.H;
    }
    colour.method = 0;
    EXPECT_EQ(korvipdf::planDownsampling(colour, 2400, 2400, 2, 2).targetWidth, 2400) << "method off";
}

// ---- 1-bit sources ----

TEST_F(BitmapCalls, AOneBitSourceStaysBlackAndWhiteByItsRasterOperation) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    // 16 by 1 pixels drawn over 160 by 40 points on a green ground: the left
    // half index 0, the right half index 1.
    const std::uint32_t black = 0x000000, white = 0xFFFFFF, green = 0x00FF00, blue = 0xFF0000, red = 0x0000FF;
    // SRCAND keeps the ground where the source is white, so a table with one white entry can be
    // drawn as a stencil: the other colour is painted through a mask and the green stays visible
    // elsewhere. With no white entry, or under a copying operation, both colours are painted; with
    // two white entries nothing is.
    const struct {
        const char* name;
        std::vector<ULONG> table;
        ROP4 rop;
        bool stencil;
        std::uint32_t left, right;  // the colours shown on each half
    } cases[] = {
        {"SRCAND, black on white: the white lets the ground through", {black, white}, 0x8888, true, black, green},
        {"SRCAND, the white first", {white, blue}, 0x8888, true, green, blue},
        {"SRCAND, two colours: as it is", {red, blue}, 0x8888, false, red, blue},
        {"NOTSRCCOPY inverts its colours", {black, white}, 0x3333, false, white, black},
        {"SRCCOPY covers the ground", {black, white}, 0xCCCC, false, black, white},
        {"SRCAND of white on white paints nothing", {white, white}, 0x8888, false, green, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
            Solid ground(green);
            RECTL all{0, 0, 200, 100};
            EXPECT_TRUE(DrvBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &ground.bo, nullptr,
                                  0xF0F0));
            // One scan line of 16 pixels: 0x00 is eight pixels of index 0, 0xFF eight of index 1,
            // and two bytes pad the line to four.
            Source source(16, 1, BMF_1BPP, {0x00, 0xFF, 0, 0}, 4);
            HostXlate table(c.table);
            RECTL target{20, 20, 180, 60};
            POINTL origin{0, 0};
            // A transfer at another size than the source's, as GDI hands over a scan drawn with SRCAND.
            EXPECT_TRUE(DrvBitBlt(so, source.so, nullptr, nullptr, &table.xo, &target, &origin, nullptr, nullptr,
                                  nullptr, c.rop));
        });
        EXPECT_EQ(testsupport::readFile(pdf_).find("/ImageMask true") != std::string::npos, c.stencil);
        // x = 60 and x = 140 are the middles of the two halves, 20 to 100 and 100 to 180.
        const gfxtest::Raster r = renderPage();
        EXPECT_TRUE(near(r.at(60, 40), c.left)) << std::hex << r.at(60, 40);
        EXPECT_TRUE(near(r.at(140, 40), c.right)) << std::hex << r.at(140, 40);
    }
}

TEST_F(BitmapCalls, OneStencilServesEveryColourItIsDrawnIn) {
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        Source source(16, 2, BMF_1BPP, {0x0F, 0xF0, 0, 0, 0xAA, 0x55, 0, 0}, 4);
        // The ink's low byte also moves the target, so the placements do not overlap: red adds 255
        // / 4 = 63 and lands at y = 73 to 93, blue adds 0 and stays at 10 to 30. The source bits
        // are the same both times, so one mask can serve both.
        for (const ULONG ink : {0x0000FFu, 0xFF0000u}) {
            HostXlate table(std::vector<ULONG>{ink, 0xFFFFFF});
            RECTL target{10, 10 + LONG(ink & 0xFF) / 4, 170, 30 + LONG(ink & 0xFF) / 4};
            POINTL origin{0, 0};
            EXPECT_TRUE(DrvBitBlt(so, source.so, nullptr, nullptr, &table.xo, &target, &origin, nullptr, nullptr,
                                  nullptr, 0x8888));
        }
    });
    EXPECT_EQ(imageList().size(), 2u) << "drawn twice";
    const std::string pdf = testsupport::readFile(pdf_);
    int masks = 0;
    for (auto at = pdf.find("/ImageMask true"); at != std::string::npos; at = pdf.find("/ImageMask true", at + 1))
        ++masks;
    EXPECT_EQ(masks, 1) << "stored once";
    EXPECT_NE(content.find("1.00000 0 0 rg"), std::string::npos) << content;
    EXPECT_NE(content.find("0 0 1.00000 rg"), std::string::npos) << content;
}

// ---- sources of JPEG and PNG data ----

// A source surface over a whole JPEG or PNG file, as the graphics engine lends one.
struct CodedSource {
    // The surface is given a pointer into `bytes`, so the member is filled first and released
    // after the surface is deleted. Size and format are stated apart from the data, which lets a
    // test make them disagree.
    CodedSource(ULONG format, std::vector<std::uint8_t> file, LONG width, LONG height) : bytes(std::move(file)) {
        handle = hostgdi::createCodedSurface(SIZEL{width, height}, format, bytes.data(),
                                             static_cast<ULONG>(bytes.size()));
        so = hostgdi::engineSurface(handle);
    }
    ~CodedSource() { EngDeleteSurface(handle); }
    std::vector<std::uint8_t> bytes;
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};

TEST_F(BitmapCalls, AJpegSourceIsTheImagesDataByteForByte) {
    // 200 by 150 pixels over 200 by 150 points: 72 ppi, below every threshold.
    CodedSource photo(BMF_JPEG, jpegtest::makeJpeg(200, 150), 200, 150);
    ASSERT_TRUE(photo.so);
    drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        RECTL target{100, 100, 300, 250}, from{0, 0, 200, 150};
        EXPECT_TRUE(DrvStretchBlt(so, photo.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &from, nullptr,
                                  3));
        RECTL again{400, 100, 600, 250};
        POINTL origin{0, 0};
        EXPECT_TRUE(DrvBitBlt(so, photo.so, nullptr, nullptr, nullptr, &again, &origin, nullptr, nullptr, nullptr,
                              0xCCCC));
    });
    const std::string dir = pdf_ + ".images";
    // With -j pdfimages writes JPEG data out unchanged, so a difference from the source file would
    // show that the image had been encoded again.
    testsupport::run("mkdir -p " + testsupport::quote(dir) + " && pdfimages -j " + testsupport::quote(pdf_) + " " +
                     testsupport::quote(dir + "/im"));
    EXPECT_TRUE(testsupport::readFile(dir + "/im-000.jpg") == std::string(photo.bytes.begin(), photo.bytes.end()));
    EXPECT_EQ(imageList(), std::vector<std::string>({"200 150 rgb", "200 150 rgb"})) << "two placements";
}

TEST_F(BitmapCalls, JpegAndPngSourcesFollowTheThresholdRuleAndTheirPart) {
    // 1200 by 900 pixels over 100 by 75 points (864 ppi): above the colour
    // threshold of 450, reduced to 300 ppi.
    CodedSource big(BMF_JPEG, jpegtest::makeJpeg(1200, 900), 1200, 900);
    CodedSource png(BMF_PNG, pngtest::makePng({120, 90, 8, 2, false}), 120, 90);
    drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        RECTL target{10, 10, 110, 85}, all{0, 0, 1200, 900};
        EXPECT_TRUE(DrvStretchBlt(so, big.so, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &all, nullptr,
                                  3));
        // Takes columns 60 to 120 of the first 30 rows. Over 60 by 30 points that is 72 ppi, so
        // the part keeps its 60 by 30 pixels.
        RECTL part{200, 10, 260, 40}, half{60, 0, 120, 30};
        EXPECT_TRUE(DrvStretchBlt(so, png.so, nullptr, nullptr, nullptr, nullptr, nullptr, &part, &half, nullptr,
                                  3));
    });
    // 100 points at 300 ppi are 416.67 pixels and 75 points are 312.5; both are cut to whole
    // numbers, 416 and 312.
    EXPECT_EQ(imageList(), std::vector<std::string>({"416 312 rgb", "60 30 rgb"}));
    const std::string pdf = testsupport::readFile(pdf_);
    // Predictor 15 goes with losslessly compressed data whose rows carry PNG filters; JPEG data in
    // a PDF has no such entry.
    EXPECT_NE(pdf.find("/Predictor 15"), std::string::npos) << "the PNG part is lossless";
}

TEST_F(BitmapCalls, AJpegOrPngSourceTheEngineCannotDrawIsRefused) {
    const std::vector<std::uint8_t> jpeg = jpegtest::makeJpeg(64, 48);
    // Three ways for the data to contradict its surface: a stated height of 64 over 48 rows, a
    // JPEG cut off after 300 bytes, and JPEG data under the PNG format.
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 300);
    CodedSource wrongSize(BMF_JPEG, jpeg, 64, 64);
    CodedSource damaged(BMF_JPEG, cut, 64, 48);
    CodedSource notPng(BMF_PNG, jpeg, 64, 48);
    const std::string content = drawPage([&](hostgdi::PrinterDC&, SURFOBJ* so) {
        RECTL target{10, 10, 74, 58}, from{0, 0, 64, 48};
        // The source rectangle, 64 by 48, fits within each stated size, so the refusal has to come
        // from the data.
        for (SURFOBJ* source : {wrongSize.so, damaged.so, notPng.so})
            EXPECT_FALSE(DrvStretchBlt(so, source, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &from,
                                       nullptr, 3));
    });
    EXPECT_EQ(content.find("Do"), std::string::npos) << content;
    EXPECT_EQ(countLines(content, "q"), countLines(content, "Q")) << content;
}

}  // namespace
