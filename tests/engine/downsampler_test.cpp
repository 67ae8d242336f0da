// Row-streaming downsampling: sizes, the known averages, subsampling copies,
// palette images kept to their own palette, and the target clamp.
#include "engine/image/downsampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using korvi::DownsampleMethod;
using korvi::Downsampler;
using korvi::ImageShape;
using Bytes = std::vector<std::uint8_t>;

// Pushes every row and collects what comes out.
std::vector<Bytes> run(Downsampler& d, const std::vector<Bytes>& rows) {
    std::vector<Bytes> out;
    // A push may produce no output row, so the number of collected rows depends on the downsampler
    // and not on the number of pushes. The callback copies the bytes it receives, so the result
    // does not rely on the pointer staying valid after the call.
    for (const Bytes& r : rows)
        d.pushRow(r.data(), r.size(), [&out](const std::uint8_t* p, std::size_t n) { out.emplace_back(p, p + n); });
    return out;
}

// From 8 bits up, `pixel` is the byte sequence of one pixel and is repeated across the width.
// Below 8 bits, pixel[0] is a whole packed byte, so the pixels inside it must be equal: 0x22 is
// two pixels of index 2, 0xFF is eight pixels of index 1. The target half of the shape is not
// read.
std::vector<Bytes> uniformRows(const ImageShape& s, const Bytes& pixel) {
    Bytes row;
    if (s.bitsPerPixel >= 8) {
        for (int x = 0; x < s.sourceWidth; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    } else {
        row.assign(korvi::rowBytes(s.bitsPerPixel, s.sourceWidth), pixel[0]);
    }
    return std::vector<Bytes>(std::size_t(s.sourceHeight), row);
}

// W and H are the source size, w and h the target size, in the order ImageShape takes them.
struct FlatCase {
    DownsampleMethod method;
    int bits;
    int W, H, w, h;
};

class FlatImage : public ::testing::TestWithParam<FlatCase> {};

// A one-colour image stays that colour at every size and method: the row and
// column weights of each output pixel add up to one. It also gives exactly
// the target's number of rows.
TEST_P(FlatImage, KeepsItsColourAndGivesTheTargetRows) {
    const FlatCase& c = GetParam();
    const ImageShape shape{c.W, c.H, c.w, c.h, c.bits};
    Bytes pixel;
    Bytes expectedRow;
    std::vector<std::uint32_t> palette;
    switch (c.bits) {
    case 24: pixel = {10, 200, 77}; break;
    case 32: pixel = {1, 128, 254, 33}; break;
    // The palette colours differ from one another, so a flat image that is resampled in colour can
    // map back to index 5 alone. With two equal entries the colour could be right and the index
    // still differ.
    case 8: pixel = {5}; palette = {0x000000, 0x112233, 0x445566, 0xFFFFFF, 0x0000FF, 0x4D0AC8}; break;
    case 4: pixel = {0x22}; palette = {0x000000, 0xFFFFFF, 0x808080}; break;
    default: pixel = {0xFF}; palette = {0x000000, 0xFFFFFF}; break;
    }
    Downsampler d(c.method, shape, palette);
    const auto out = run(d, uniformRows(shape, pixel));
    ASSERT_EQ(int(out.size()), c.h);
    // The target size is passed as the source size of a one-row shape, so the helper builds the
    // row that the output should equal, including its packed length.
    const Bytes expected = uniformRows(ImageShape{c.w, 1, c.w, 1, c.bits}, pixel)[0];
    for (const Bytes& row : out) {
        ASSERT_EQ(row.size(), expected.size());
        if (c.bits >= 8) {
            EXPECT_EQ(row, expected);
        } else {
            // only the pixels inside the width count
            for (int x = 0; x < c.w; ++x) {
                // Packed pixels start at the high end of the byte. At 1 bit, x = 36 lies in byte 4
                // at shift 7 - 4 = 3, so with a width of 37 the three lowest bits of that byte are
                // padding and are not compared. At 4 bits an even x takes the high half.
                const int shift = c.bits == 4 ? (x & 1 ? 0 : 4) : 7 - x % 8;
                const int mask = c.bits == 4 ? 0x0F : 1;
                const int byte = c.bits == 4 ? x / 2 : x / 8;
                EXPECT_EQ((row[byte] >> shift) & mask, (expected[byte] >> shift) & mask) << "x " << x;
            }
        }
    }
}

std::vector<FlatCase> flatCases() {
    std::vector<FlatCase> cases;
    // Three methods, five depths and five sizes give 75 cases. 100x90 to 37x41 puts boundaries
    // inside pixels, 2400x12 to 600x3 is an exact factor of four both ways, and 7x4000 to 3x1
    // gathers the whole image into a single row.
    for (auto m : {DownsampleMethod::Average, DownsampleMethod::Subsample, DownsampleMethod::Bicubic})
        for (int bits : {1, 4, 8, 24, 32}) {
            cases.push_back({m, bits, 100, 90, 37, 41});
            cases.push_back({m, bits, 64, 300, 64, 100});  // height only
            cases.push_back({m, bits, 300, 64, 100, 64});  // width only
            cases.push_back({m, bits, 2400, 12, 600, 3});
            cases.push_back({m, bits, 7, 4000, 3, 1});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlatImage, ::testing::ValuesIn(flatCases()));

// The first output pixel covers columns 0 and 1, the second runs from 2 to the edge at 3 and so
// takes column 2 alone. In the first output row red is (0 + 10 + 40 + 50) / 4 = 25 and then (20 +
// 60) / 2 = 40; the 30 and 70 of column 3 do not count.
TEST(Average, FourByFourToTwoByTwoUsesTheWeightedPixels) {
    // The last column's right edge is W - 1 and the carried row weighs
    // nothing in the second output row.
    const ImageShape shape{4, 4, 2, 2, 24};
    std::vector<Bytes> rows;
    for (int y = 0; y < 4; ++y) {
        Bytes row;
        for (int x = 0; x < 4; ++x) row.insert(row.end(), {std::uint8_t(10 * x + 40 * y), std::uint8_t(x + y), 7});
        rows.push_back(row);
    }
    Downsampler d(DownsampleMethod::Average, shape, {});
    const auto out = run(d, rows);
    ASSERT_EQ(out.size(), 2u);
    auto mean = [](std::initializer_list<int> v) {
        double s = 0;
        for (int x : v) s += x;
        // Adding 0.5 before the cast rounds halves up: green 2 and 3 average to 2.5 and give 3.
        return std::uint8_t(s / double(v.size()) + 0.5);
    };
    // red = 10x + 40y, green = x + y
    EXPECT_EQ(out[0], (Bytes{mean({0, 10, 40, 50}), mean({0, 1, 1, 2}), 7, mean({20, 60}), mean({2, 3}), 7}));
    EXPECT_EQ(out[1], (Bytes{mean({80, 90, 120, 130}), mean({2, 3, 3, 4}), 7, mean({100, 140}), mean({4, 5}), 7}));
}

// The average and bicubic methods worked out pixel by pixel from their
// definitions, without any of the downsampler's shortcuts (column plan,
// rows weighed once and carried): 24-bit colour.
std::vector<std::vector<double>> definedResult(DownsampleMethod method, const ImageShape& s,
                                               const std::vector<Bytes>& rows) {
    // Works on one output row at a time. `pending` holds the source rows gathered so far, starting
    // with the row shared with the previous output row, `k` is the 1-based output row being
    // filled, and `cb` is the position, in output rows, at which the previous one was completed.
    const int W = s.sourceWidth, H = s.sourceHeight, w = s.targetWidth, h = s.targetHeight;
    const double perOutput = double(H) / h;
    auto frac = [](double v) { return v - std::trunc(v); };
    std::vector<std::vector<double>> out;
    std::vector<const Bytes*> pending;
    double cb = 0;
    int k = 1;
    for (int r = 1; r <= H; ++r) {
        const Bytes& R = rows[std::size_t(r - 1)];
        // The bottom edge of source row r, measured in output rows. For 5 rows to 3 the edges are
        // 0.6, 1.2, 1.8, 2.4 and 3, so output rows are completed by source rows 2, 4 and 5.
        const double c = H == h ? r : double(r) / H * h;
        // The last source row completes an output row even if rounding leaves c just below k;
        // otherwise the final row could be lost. As h is at most H in the shapes used, c grows by
        // at most one per row and a source row completes at most one output row.
        if (H != h && c < k && r != H) {
            pending.push_back(&R);
            continue;
        }
        std::vector<const Bytes*> seq = pending;
        seq.push_back(&R);
        std::vector<double> rowWeight(seq.size(), 1.0);
        // The shared row counts only for the part below the previous boundary, and the completing
        // row only for the part above the new one. For 5 rows to 3, the second output row weighs
        // source rows 2, 3 and 4 by 0.2 * 5/3 = 1/3, 1 and 1 - 0.4 * 5/3 = 1/3, which add up to
        // 5/3, the value of perOutput.
        rowWeight.front() = cb == 0 ? 1.0 : frac(cb) * perOutput;
        if (seq.size() > 1) rowWeight.back() = 1.0 - frac(c) * perOutput;
        // The difference of the two quotients is H / h whatever A is, so u is half the height of
        // an output row in source rows, counted from the first row of `seq`. For 5 to 3 it is
        // 0.833, giving i = 0.
        const double A = std::trunc(cb), u = (H * A / h - H * (A - 1) / h) / 2;
        const std::size_t i = std::size_t(u);
        const double fy = u - std::trunc(u);
        // An index that runs past the pending rows falls back to R, the row that has just
        // completed the output row.
        const Bytes& a = i < pending.size() ? *seq[i] : R;
        const Bytes& b = i + 1 < pending.size() ? *seq[i + 1] : R;
        std::vector<double> values;
        double L = 0;
        for (int x = 0; x < w; ++x) {
            // The last cell ends at W - 1 and not at W. For 5 columns to 3 it runs from 3.33 to 4,
            // so column 4 gets weight 0.
            const double Rt = x == w - 1 ? W - 1 : double(x + 1) * W / w;
            const int C = std::min(int((L + Rt) / 2), W - 1), C1 = std::min(C + 1, W - 1);
            const double fx = frac((L + Rt) / 2);
            for (int ch = 0; ch < 3; ++ch) {
                double average = 0;
                for (std::size_t q = 0; q < seq.size(); ++q) {
                    double sum = 0;
                    // When the width is unchanged, the last cell has no width: at 300 to 300 both
                    // edges are 299. Its column is read directly, since the other branch would
                    // divide by zero.
                    if (Rt - L <= 1e-9) {
                        sum = (*seq[q])[std::size_t(3 * std::min(int(L), W - 1) + ch)];
                    } else {
                        for (int col = int(L); col <= int(Rt) && col < W; ++col) {
                            // The first column counts from L, the column holding Rt counts up to
                            // Rt, and those between count fully. For 5 columns to 3, the middle
                            // cell from 1.67 to 3.33 weighs columns 1, 2 and 3 by 0.33, 1 and
                            // 0.33.
                            const double weight = col == int(L) ? std::min<double>(col + 1, Rt) - L : col == int(Rt) ? Rt - col : 1;
                            sum += weight * (*seq[q])[std::size_t(3 * col + ch)];
                        }
                        sum /= Rt - L;
                    }
                    average += rowWeight[q] * sum;
                }
                average /= perOutput;
                const auto at = [ch](const Bytes& row, int col) { return double(row[std::size_t(3 * col + ch)]); };
                // The four products add up to one, so a flat area keeps its value here and also
                // after the 0.7 and 0.3 blend below.
                const double bil = fy * fx * at(a, C) + fy * (1 - fx) * at(a, C1) + (1 - fy) * fx * at(b, C) +
                                   (1 - fy) * (1 - fx) * at(b, C1);
                values.push_back(method == DownsampleMethod::Bicubic ? 0.7 * bil + 0.3 * average : average);
            }
            L = Rt;
        }
        out.push_back(values);
        ++k;
        pending.clear();
        // The completing row also opens the next output row. If the boundary fell on its lower
        // edge, frac(cb) is 0 there and it adds nothing.
        if (r != H) pending.push_back(&R);
        cb = c;
    }
    return out;
}

// Noisy pixels at reductions whose row and column boundaries fall inside
// pixels and on them: every output pixel is its definition rounded (within
// one step, as the order of the sums may differ).
TEST(Blend, NoisyImagesGiveWhatTheMethodsDefine) {
    // The shapes include a 5/3 reduction both ways, a width that shrinks by a single pixel, an
    // unchanged width and an unchanged height.
    const ImageShape shapes[] = {{5, 5, 3, 3, 24}, {97, 131, 40, 77, 24}, {400, 300, 240, 180, 24},
                                 {64, 200, 63, 64, 24}, {300, 64, 300, 20, 24}, {120, 90, 20, 90, 24}};
    for (DownsampleMethod method : {DownsampleMethod::Average, DownsampleMethod::Bicubic})
        for (const ImageShape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << int(method) << ": " << shape.sourceWidth << "x" << shape.sourceHeight
                                            << " to " << shape.targetWidth << "x" << shape.targetHeight);
            std::uint32_t seed = 5;
            std::vector<Bytes> rows(std::size_t(shape.sourceHeight), Bytes(std::size_t(shape.sourceWidth) * 3));
            // The fixed seed makes the noise the same on each run. The top byte is taken because
            // the low bits of such a generator repeat after short periods.
            for (Bytes& row : rows)
                for (std::uint8_t& v : row) v = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            Downsampler d(method, shape, {});
            const auto out = run(d, rows);
            const auto expected = definedResult(method, shape, rows);
            ASSERT_EQ(out.size(), expected.size());
            int worst = 0;
            for (std::size_t y = 0; y < out.size(); ++y)
                for (std::size_t i = 0; i < out[y].size(); ++i)
                    worst = std::max(worst, std::abs(int(out[y][i]) - int(expected[y][i] + 0.5)));
            EXPECT_LE(worst, 1);
        }
}

TEST(Subsample, ThreeHundredRowsToOneHundredAreCopiesEndingWithTheLast) {
    // The width stays at 8, so an output row can equal a source row byte for byte.
    const ImageShape shape{8, 300, 8, 100, 8};
    std::vector<Bytes> rows;
    for (int y = 0; y < 300; ++y) rows.push_back(Bytes(8, std::uint8_t(y % 256)));
    rows.back() = Bytes(8, 0xEE);
    Downsampler d(DownsampleMethod::Subsample, shape, {});
    const auto out = run(d, rows);
    ASSERT_EQ(out.size(), 100u);
    for (const Bytes& row : out)
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << "a copy of a source row";
    EXPECT_EQ(out.back(), Bytes(8, 0xEE));
}

TEST(Subsample, PicksPixelsAtEveryDepth) {
    // Source pixel x * W / w for output pixel x.
    struct Case {
        int bits;
        Bytes source;  // one row of 8 pixels
        Bytes expected;  // 3 pixels: sources 0, 2, 5
    };
    // With W = 8 and w = 3, x * 8 / 3 gives 0, 2 and 5. At 4 bits the source pixels are 1 to 8, so
    // 1, 3 and 6 are packed as 0x13, 0x60. Whole bytes are compared, so the unused bits after the
    // third pixel must be zero.
    for (const Case& c : {Case{1, {0b10100100}, {0b11100000}}, Case{4, {0x12, 0x34, 0x56, 0x78}, {0x13, 0x60}},
                          Case{8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 6}}}) {
        Downsampler d(DownsampleMethod::Subsample, {8, 1, 3, 1, c.bits}, {});
        const auto out = run(d, {c.source});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.expected) << c.bits << " bits";
    }
}

class PaletteImage : public ::testing::TestWithParam<std::tuple<DownsampleMethod, int>> {};

// Resampling in colour maps back only to entries of the image's palette.
TEST_P(PaletteImage, UsesOnlyItsOwnEntries) {
    const auto [method, bits] = GetParam();
    const std::vector<std::uint32_t> palette = {0x0000FF, 0x00FF00, 0xFF0000};
    const ImageShape shape{90, 90, 31, 29, bits};
    std::vector<Bytes> rows;
    for (int y = 0; y < 90; ++y) {
        Bytes row(korvi::rowBytes(bits, 90), 0);
        for (int x = 0; x < 90; ++x) {
            // Blocks of 3 by 5 pixels step through the three colours. An output pixel covers about
            // 2.9 by 3.1 source pixels, so many of them mix colours that have no palette entry of
            // their own.
            const int index = (x / 3 + y / 5) % 3;
            if (bits == 8) row[x] = std::uint8_t(index);
            else row[x / 2] |= std::uint8_t(x & 1 ? index : index << 4);
        }
        rows.push_back(row);
    }
    Downsampler d(method, shape, palette);
    std::set<int> seen;
    for (const Bytes& row : run(d, rows))
        for (int x = 0; x < 31; ++x) seen.insert(bits == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4));
    for (int index : seen) EXPECT_LT(index, 3);
}

// One bit is left out because it cannot hold index 2 of the three-entry palette.
INSTANTIATE_TEST_SUITE_P(Methods, PaletteImage,
                         ::testing::Combine(::testing::Values(DownsampleMethod::Average, DownsampleMethod::Subsample,
                                                              DownsampleMethod::Bicubic),
                                            ::testing::Values(4, 8)));

TEST(Downsampler, ATargetLargerThanTheSourceIsClampedToIt) {
    Downsampler d(DownsampleMethod::Bicubic, {10, 12, 40, 30, 24}, {});
    EXPECT_EQ(d.shape().targetWidth, 10);
    EXPECT_EQ(d.shape().targetHeight, 12);
    std::vector<Bytes> rows;
    for (int y = 0; y < 12; ++y) {
        Bytes row;
        for (int x = 0; x < 10; ++x) row.insert(row.end(), {std::uint8_t(x * 20), std::uint8_t(y * 20), 3});
        rows.push_back(row);
    }
    // By the formula in definedResult, bicubic would still mix neighbouring pixels at equal size,
    // so this equality holds only if the rows bypass the resampling.
    const auto out = run(d, rows);
    // Nothing is resampled when nothing shrinks: the rows come back unchanged.
    EXPECT_EQ(out, rows);
}

TEST(Downsampler, ShortRowsAndExtraRowsAreSafe) {
    Downsampler d(DownsampleMethod::Average, {100, 4, 50, 2, 24}, {});
    std::vector<Bytes> rows(6, Bytes(5, 200));  // 5 bytes instead of 300, and 2 rows too many
    const auto out = run(d, rows);
    // Only the shape of the output is checked: two rows of 50 * 3 = 150 bytes, although each push
    // is short and six rows arrive for a height of four.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 150u);
}

}  // namespace
