// Records crafted as an attacker would write them: sizes, offsets and
// coordinates at the limits of 32 bits, and small records that ask for
// unbounded memory or work. Each must leave the page printed and be counted
// (as malformed, or under the limit it passes); the sanitizer builds add that
// none of them overflows on its way through the front and the driver.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_player.h"
#include "emf/play_limits.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <cmath>
#include <limits>

namespace {

using emftest::EmfBuilder;

constexpr std::uint32_t kStretchBlt = 77, kSetDIBitsToDevice = 80, kMaskBlt = 78, kPlgBlt = 79,
                        kModifyWorldTransform = 36, kOffsetClipRgn = 26, kPaintRgn = 74, kPolygon16 = 86,
                        kSetPixel = 15, kGradientFill = 118, kCreatePalette = 49, kResizePalette = 51,
                        kExtCreatePen = 95;

// Wraps modulo 2^32, so a negative coordinate keeps its two's complement bits: -1 becomes
// 0xFFFFFFFF and INT_MIN becomes 0x80000000. The 64-bit parameter takes signed coordinates as well
// as sizes computed in size_t.
std::uint32_t u(std::int64_t v) { return static_cast<std::uint32_t>(v); }

// A bottom-up BITMAPINFOHEADER.
std::vector<std::uint32_t> header(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                  std::uint32_t compression = 0, std::uint32_t imageSize = 0) {
    // Ten words make up the 40 bytes announced by the first. The fourth packs two 16-bit fields,
    // one plane in the low half and the bits per pixel in the high half, so 24 bits give
    // 0x00180001.
    return {40, u(width), u(height), 1 | bits << 16, compression, imageSize, 0, 0, 0, 0};
}

// A header of 1 or 8 bits and its two colours.
std::vector<std::uint32_t> twoColours(std::int32_t width, std::int32_t height, std::uint32_t bits,
                                      std::uint32_t compression = 0) {
    std::vector<std::uint32_t> w = header(width, height, bits, compression);
    // Word 8 is the number of colours used. Left at zero it would mean a full table, 256 entries
    // at 8 bits, and the two colours appended below would not fill it.
    w[8] = 2;
    w.insert(w.end(), {0, 0xFFFFFF});
    return w;
}

// Two by two pixels of 24 bits.
const std::vector<std::uint32_t> kSmallInfo = header(2, 2, 24);
// A row of two 24-bit pixels takes 6 bytes and is padded to 8, so the two rows fill exactly these
// four words.
const std::vector<std::uint32_t> kSmallBits{0x00FF0000, 0xFFFFFFFF, 0xFF000000, 0x0000FF00};

// A bitmap record's payload: `fixed` words (the record's fields from offset
// 8), the bitmap after them, and its offsets and sizes written at the word
// `refAt` of `fixed` (offset of the header, its size, offset of the bits,
// their size).
std::vector<std::uint32_t> withBitmap(std::vector<std::uint32_t> fixed, std::size_t refAt,
                                      const std::vector<std::uint32_t>& info, const std::vector<std::uint32_t>& bits) {
    // Offsets count from the start of the record, whose type and size take the first 8 bytes. They
    // must be computed before the insertions below, while `fixed` holds just the fields: the 18
    // words of stretchDIBits put the header at 8 + 72 = 80 and the bits, 40 bytes later, at 120.
    const std::uint32_t infoAt = u(8 + 4 * fixed.size()), bitsAt = infoAt + u(4 * info.size());
    fixed[refAt] = infoAt, fixed[refAt + 1] = u(4 * info.size());
    fixed[refAt + 2] = bitsAt, fixed[refAt + 3] = u(4 * bits.size());
    fixed.insert(fixed.end(), info.begin(), info.end());
    fixed.insert(fixed.end(), bits.begin(), bits.end());
    return fixed;
}

// STRETCHBLT onto (10, 10, 100, 100) from the source rectangle, through the
// source transform m11 m12 m21 m22 dx dy.
std::vector<std::uint32_t> stretchBlt(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                                      const std::vector<float>& xform = {1, 0, 0, 1, 0, 0}) {
    // These eleven words, the six of the transform and two more put the bitmap references at word
    // 19. A transform of any other length would shift them away from the index passed to
    // withBitmap.
    std::vector<std::uint32_t> w{0, 0, 0, 0, 10, 10, 100, 100, 0xCC0020, u(x), u(y)};
    for (float f : xform) w.push_back(EmfBuilder::f(f));
    w.insert(w.end(), {0, 0, 0, 0, 0, 0, u(cx), u(cy)});
    return withBitmap(w, 19, kSmallInfo, kSmallBits);
}

// STRETCHDIBITS onto (10, 10, 100, 100).
std::vector<std::uint32_t> stretchDIBits(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                                         const std::vector<std::uint32_t>& info = kSmallInfo,
                                         const std::vector<std::uint32_t>& bits = kSmallBits) {
    // The source rectangle stands before the references at word 10, while the destination's size
    // closes the fields, after the raster operation.
    return withBitmap({0, 0, 0, 0, 10, 10, u(x), u(y), u(cx), u(cy), 0, 0, 0, 0, 0, 0xCC0020, 100, 100}, 10, info,
                      bits);
}

// SETDIBITSTODEVICE at (10, 10).
std::vector<std::uint32_t> setDIBits(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                                     std::uint32_t startScan, std::uint32_t scans) {
    // Laid out like stretchDIBits up to the references, but it ends with the scan range. There is
    // no destination size, because this record copies pixels without scaling.
    return withBitmap({0, 0, 0, 0, 10, 10, u(x), u(y), u(cx), u(cy), 0, 0, 0, 0, 0, startScan, scans}, 10, kSmallInfo,
                      kSmallBits);
}

// A region's data: its header and `count` rectangles in a column.
std::vector<std::uint32_t> regionData(std::size_t count) {
    // The header gives its own size of 32 bytes, type 1 for rectangles, their number, their size
    // at 16 bytes apiece, and the box around them.
    std::vector<std::uint32_t> w{32, 1, u(count), u(16 * count), 0, 0, 100, u(2 * count)};
    // A rectangle is one row high with an empty row below it, and the left edge alternates between
    // 0 and 1: k = 3 gives (1, 6, 100, 7). As no two touch, they cannot be merged into fewer.
    for (std::size_t k = 0; k < count; ++k) w.insert(w.end(), {u(k % 2), u(2 * k), 100, u(2 * k + 1)});
    return w;
}

std::vector<std::uint32_t> paintRegion(std::size_t count) {
    // The fifth word is the byte size of the region data and must match what regionData returns, 8
    // + 4 * count words. For 20,000 rectangles that is 320,032 bytes.
    std::vector<std::uint32_t> w{0, 0, 100, 100, u(32 + 16 * count)};
    const std::vector<std::uint32_t> data = regionData(count);
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

// A figure of `points` points going up and down the whole page: every edge
// crosses every row.
std::vector<std::uint32_t> zigzag(std::size_t points) {
    std::vector<std::uint32_t> w{0, 0, 0, 0, u(points)};
    // A point is two 16-bit halves, x low and y high. The remainder keeps x within a signed 16-bit
    // value, so x starts again at 0 after 30,000 points: k = 30001 gives x = 1, y = 1000.
    for (std::size_t k = 0; k < points; ++k) w.push_back(u(k % 30000) | u(k % 2 ? 1000 : 0) << 16);
    return w;
}

// The largest magnitude of the numbers in a content stream.
double largestNumber(const std::string& content) {
    std::istringstream in(content);
    double most = 0;
    for (std::string token; in >> token;) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        // Only a token that strtod consumes to its end counts as a number, which leaves out
        // operators and names. A token "inf" would parse as infinity and so exceed any bound set
        // on the result.
        if (end == token.c_str() + token.size()) most = std::max(most, std::abs(v));
    }
    return most;
}

// A world transform x' = x + y: what is one unit wide and spans the frame's
// height covers the page's width on the device.
EmfBuilder sheared() {
    EmfBuilder emf;
    emf.add(emftest::kSetWorldTransform, {EmfBuilder::f(1), 0, EmfBuilder::f(1), EmfBuilder::f(1), 0, 0});
    return emf;
}

// GRADIENTFILL of the vertices (x, y pairs) and the same shape `times` times.
std::vector<std::uint32_t> gradient(std::uint32_t mode, const std::vector<std::int32_t>& points,
                                    const std::vector<std::uint32_t>& shape, std::size_t times) {
    std::vector<std::uint32_t> w{0, 0, 0, 0, u(points.size() / 2), u(times), mode};
    for (std::size_t k = 0; k + 1 < points.size(); k += 2) w.insert(w.end(), {u(points[k]), u(points[k + 1]), 0xFF00, 0});
    for (std::size_t k = 0; k < times; ++k) w.insert(w.end(), shape.begin(), shape.end());
    return w;
}

// `times` palettes of one entry, each resized to the most entries a palette has.
EmfBuilder largePalettes(std::size_t times) {
    EmfBuilder emf;
    for (std::uint32_t k = 1; k <= times; ++k)
        emf.add(kCreatePalette, {k, 0x300 | 1 << 16, 0xFF}).add(kResizePalette, {k, 0xFFFF});
    return emf;
}

// Pens under `times` distinct handles.
EmfBuilder pens(std::size_t times) {
    EmfBuilder emf;
    for (std::uint32_t k = 1; k <= times; ++k) emf.add(emftest::kCreatePen, {k, 0, 1, 0, 0xFF});
    return emf;
}

// EXTCREATEPEN of a user style with `entries` dash lengths, and a line drawn with it.
EmfBuilder styledPen(std::uint32_t entries) {
    std::vector<std::uint32_t> w{1, 0, 0, 0, 0, 0x10000 | 7, 10, 0, 0xFF, 0, entries};
    w.insert(w.end(), entries, 5);
    EmfBuilder emf;
    emf.addWords(kExtCreatePen, w).add(emftest::kSelectObject, {1}).add(emftest::kMoveTo, {10, 10});
    emf.add(emftest::kLineTo, {200, 10});
    return emf;
}

EmfBuilder repeated(std::uint32_t type, std::size_t times) {
    EmfBuilder emf;
    for (std::size_t k = 0; k < times; ++k) emf.add(type, {});
    return emf;
}

class HostileRecords : public gfxtest::DrawingJob {
protected:
    // Parses the bytes, plays them onto one page and hands back the player's report, with the
    // page's content stream in `content`. If parsing fails, the test is marked as failed,
    // `content` stays untouched and an empty report is returned, so the remaining cases still run.
    emf::PlayReport playBytes(const std::vector<std::uint8_t>& bytes, std::string& content) {
        std::string error;
        auto picture = emf::Picture::parse(bytes, error);
        EXPECT_TRUE(picture) << error;
        emf::PlayReport report;
        if (!picture) return report;
        // drawPage checks that the file is a whole PDF.
        content = drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            // The context lives inside the callback, so it is gone before the page ends. The
            // report is captured by reference and outlives it.
            hostgdi::DrawingContext context(dc);
            report = emf::play(*picture, context, emf::Destination{0, 0, 720, 720});
        });
        return report;
    }
};

TEST_F(HostileRecords, AreCountedAndThePageStillPrints) {
    const float huge = 1e30f;
    const struct {
        const char* name;
        EmfBuilder emf;
        std::size_t malformed;
        const char* limit;  // the limit the records pass, if any
        std::size_t pastLimit;
    } cases[] = {
        {"stretched source rectangle near 2^31", EmfBuilder().addWords(kStretchBlt, stretchBlt(INT_MAX - 1, 0, INT_MAX, 2)),
         1, nullptr, 0},
        {"stretched source size of INT_MIN", EmfBuilder().addWords(kStretchBlt, stretchBlt(0, INT_MIN, 2, INT_MIN)), 1,
         nullptr, 0},
        {"source transform beyond 32 bits",
         EmfBuilder().addWords(kStretchBlt, stretchBlt(1, 1, 1, 1, {huge, 0, 0, huge, 0, 0})), 1, nullptr, 0},
        {"source transform not a number",
         EmfBuilder().addWords(kStretchBlt, stretchBlt(1, 1, 1, 1, {0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0})), 1, nullptr, 0},
        {"DIB source below INT_MIN once turned bottom-up",
         EmfBuilder().addWords(emftest::kStretchDIBits, stretchDIBits(0, INT_MIN, 2, INT_MAX)), 1, nullptr, 0},
        {"DIB source x near 2^31", EmfBuilder().addWords(emftest::kStretchDIBits, stretchDIBits(INT_MAX, 0, INT_MAX, 2)),
         1, nullptr, 0},
        {"DIB start scan near 2^32",
         EmfBuilder().addWords(kSetDIBitsToDevice, setDIBits(0, INT_MIN + 1, 2, 2, 0xFFFFFFFF, 2)), 1, nullptr, 0},
        {"DIB source size near 2^31", EmfBuilder().addWords(kSetDIBitsToDevice, setDIBits(INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 2)),
         1, nullptr, 0},
        {"DIB source far away but within reach",
         EmfBuilder().addWords(kSetDIBitsToDevice, setDIBits(1 << 27, -(1 << 27), 2, 2, 0, 2)), 0, nullptr, 0},
        {"run-length picture decoding to 4 GiB",
         EmfBuilder().addWords(emftest::kStretchDIBits,
                               stretchDIBits(0, 0, 2, 2, twoColours(65535, 65535, 8, 1), {0x00000001, 0x00000100})),
         0, emf::kPictureSizeLimit, 1},
        {"picture wider than any page without its bits",
         EmfBuilder().addWords(emftest::kStretchDIBits, stretchDIBits(0, 0, 2, 2, twoColours(1 << 29, 1, 1), {0})), 1,
         nullptr, 0},
        {"pen of width INT_MIN",
         EmfBuilder()
             .add(emftest::kCreatePen, {1, 0x10000, u(INT_MIN), 0, 0xFF})
             .add(emftest::kSelectObject, {1})
             .add(emftest::kMoveTo, {10, 10})
             .add(emftest::kLineTo, {200, 200}),
         0, nullptr, 0},
        {"path points scaled past 32 bits",
         EmfBuilder()
             .add(kModifyWorldTransform, {EmfBuilder::f(huge), 0, 0, EmfBuilder::f(huge), 0, 0, 4})
             .add(emftest::kPolygon, {0, 0, 0, 0, 3, u(INT_MAX), u(INT_MIN), u(INT_MIN), u(INT_MAX), 5, 5})
             .add(emftest::kBeginPath, {})
             .add(emftest::kRectangle, {u(INT_MIN), u(INT_MIN), u(INT_MAX), u(INT_MAX)})
             .add(emftest::kEndPath, {})
             .add(emftest::kFillPath, {0, 0, 0, 0}),
         0, nullptr, 0},
        {"clip moved by INT_MAX twice",
         EmfBuilder()
             .add(emftest::kIntersectClip, {10, 10, 300, 300})
             .add(kOffsetClipRgn, {u(INT_MAX), u(INT_MAX)})
             .add(kOffsetClipRgn, {u(INT_MAX), u(INT_MAX)})
             .add(kOffsetClipRgn, {u(INT_MIN), u(INT_MIN)})
             .add(kSetPixel, {20, 20, 0xFF}),
         0, nullptr, 0},
        {"mask corner near 2^31",
         EmfBuilder().addWords(kMaskBlt, withBitmap({0, 0, 0, 0, 10, 10, 2, 2, 0xCC0020, 0, 0, EmfBuilder::f(1), 0, 0,
                                                     EmfBuilder::f(1), 0, 0, 0, 0, 0, 0, 0, 0, u(INT_MAX), u(INT_MIN),
                                                     0, 0, 0, 0, 0},
                                                    19, kSmallInfo, kSmallBits)),
         1, nullptr, 0},
        {"parallelogram source near 2^31",
         EmfBuilder().addWords(kPlgBlt, withBitmap({0, 0, 0, 0, 10, 10, 100, 10, 10, 100, u(INT_MAX), 0, 2, 2,
                                                    EmfBuilder::f(1), 0, 0, EmfBuilder::f(1), 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0},
                                                   22, kSmallInfo, kSmallBits)),
         1, nullptr, 0},
        {"region of 20,000 rectangles", EmfBuilder().addWords(kPaintRgn, paintRegion(20000)), 0,
         emf::kRegionRectsLimit, 1},
        {"clip path whose edges all cross the page",
         EmfBuilder()
             .add(emftest::kBeginPath, {})
             .addWords(kPolygon16, zigzag(250000))
             .add(emftest::kEndPath, {})
             .add(emftest::kSelectClipPath, {1})
             .add(emftest::kRectangle, {10, 10, 100, 100}),
         0, emf::kClipWorkLimit, 1},
        {"saved states past the depth", repeated(emftest::kSaveDC, hostgdi::kMaxSaveDepth + 5), 0,
         emf::kSaveDepthLimit, 5},
        // 64 of the largest palettes fill the palette memory.
        {"palettes resized to 65,535 entries", largePalettes(70), 0, emf::kPaletteBytesLimit, 6},
        {"objects past the handles a picture has", pens(emf::kMaxObjects + 3), 0, emf::kObjectsLimit, 3},
        {"a pen of 16 dash lengths, the most GDI makes", styledPen(16), 0, nullptr, 0},
        // The pen and the selection of it.
        {"a pen of 17 dash lengths", styledPen(17), 2, nullptr, 0},
        // Each shape is a unit wide, its device box the page: 3000 pass the page's pixels.
        {"sheared gradient rectangles", sheared().addWords(kGradientFill, gradient(0, {0, 0, 1, 800}, {0, 1}, 3000)),
         0, emf::kPagePixelsLimit, 1},
        {"sheared gradient triangles",
         sheared().addWords(kGradientFill, gradient(2, {0, 0, 1, 0, 0, 800}, {0, 1, 2}, 3000)), 0,
         emf::kPagePixelsLimit, 1},
        {"thin gradient rectangles turned along the page's diagonal",
         EmfBuilder()
             .add(emftest::kSetWorldTransform, {EmfBuilder::f(0.7071f), EmfBuilder::f(0.7071f), EmfBuilder::f(-0.7071f),
                                                EmfBuilder::f(0.7071f), EmfBuilder::f(100), 0})
             .addWords(kGradientFill, gradient(0, {0, 0, 1100, 1}, {0, 1}, 3000)),
         0, emf::kPagePixelsLimit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        const emf::PlayReport report = playBytes(c.emf.bytes(), content);
        EXPECT_EQ(report.malformed, c.malformed);
        EXPECT_EQ(report.pastLimit.size(), c.limit ? 1u : 0u);
        if (c.limit) {
            EXPECT_EQ(report.pastLimit.count(c.limit) ? report.pastLimit.at(c.limit) : 0, c.pastLimit);
        }
        EXPECT_FALSE(report.truncated);
        EXPECT_NE(content.rfind("<<", 0), 0u) << content;
        EXPECT_LE(largestNumber(content), 1e7);
    }
}

}  // namespace
