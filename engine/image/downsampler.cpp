/*
 * Shrinks an image while its rows arrive and hands each finished row to a sink. A source row's
 * position, measured in output rows, decides whether it completes an output row. Plain subsampling
 * copies pixels from the rows that do. The blending methods first weigh a row across the columns,
 * then add it to the output row being built, and split a row that crosses a boundary between two
 * output rows. Counters, running sums and saved rows live from call to call, so rows must be
 * pushed in image order. Palette pixels are blended as colours and matched back to an index.
 */
#include "engine/image/downsampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace korvi {

std::size_t rowBytes(std::int32_t bitsPerPixel, std::int32_t width) {
    // Rounded up to whole bytes: 13 pixels of 1 bit take 2 bytes, 5 pixels of 24 bits take 15. A
    // negative width counts as 0.
    return (static_cast<std::size_t>(bitsPerPixel) * static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
}

ImageShape clampedShape(ImageShape shape) {
    // The source sizes are raised to 1 first, because std::clamp needs its upper bound to be no
    // less than its lower one. The target never exceeds the source, so the code below only ever
    // shrinks.
    shape.sourceWidth = std::max(shape.sourceWidth, 1);
    shape.sourceHeight = std::max(shape.sourceHeight, 1);
    shape.targetWidth = std::clamp(shape.targetWidth, 1, shape.sourceWidth);
    shape.targetHeight = std::clamp(shape.targetHeight, 1, shape.sourceHeight);
    return shape;
}

namespace {

double fraction(double v) { return v - std::trunc(v); }

// The conversion truncates toward zero, as trunc would.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Every byte as a double, looked up rather than converted.
struct ByteValues {
    double of[256];
    constexpr ByteValues() : of() {
        for (int i = 0; i < 256; ++i) of[i] = i;
    }
};
constexpr ByteValues kByteValues;

// Reads the pixels of colour rows in place: the per-pixel call of
// `channels` costs more than the sums themselves.
template <int N>
struct DirectPixels {
    void operator()(const std::uint8_t* row, std::int32_t i, double* value) const {
        const std::uint8_t* p = row + static_cast<std::size_t>(i) * N;
        for (int k = 0; k < N; ++k) value[k] = kByteValues.of[p[k]];
    }
    // Adds the pixel's channels times `weight` to `sum`.
    void weigh(const std::uint8_t* row, std::int32_t i, double weight, double* sum) const {
        const std::uint8_t* p = row + static_cast<std::size_t>(i) * N;
        for (int k = 0; k < N; ++k) sum[k] += weight * kByteValues.of[p[k]];
    }
};

}  // namespace

Downsampler::Downsampler(DownsampleMethod method, const ImageShape& shape, std::vector<std::uint32_t> palette)
    : method_(method),
      shape_(clampedShape(shape)),
      palette_(std::move(palette)),
      channelCount_(shape_.bitsPerPixel == 32 ? 4 : 3),
      sourceRowBytes_(rowBytes(shape_.bitsPerPixel, shape_.sourceWidth)),
      output_(rowBytes(shape_.bitsPerPixel, shape_.targetWidth)) {}

// c: where source row r ends, in output rows.
double Downsampler::rowPosition(std::int32_t r) const {
    // With H = 10 and h = 4, row 3 ends at 1.2 and row 5 at 2.0. The whole part counts the output
    // rows completed by then; the fraction is how far the row reaches into the next one.
    const std::int32_t H = shape_.sourceHeight, h = shape_.targetHeight;
    if (H == h) return r;
    // Multiplying first and dividing first can round differently, which can move the row on which
    // a boundary is reached. Each depth has to keep its own form.
    if (shape_.bitsPerPixel == 32) return static_cast<double>(r) * h / H;
    return static_cast<double>(r) / H * h;
}

void Downsampler::pushRow(const std::uint8_t* row, std::size_t n, const RowSink& out) {
    // Rows beyond the image's height are ignored.
    if (rowsReceived_ > shape_.sourceHeight) return;
    const double c = rowPosition(rowsReceived_);
    const bool sameSize =
        shape_.sourceWidth == shape_.targetWidth && shape_.sourceHeight == shape_.targetHeight;
    const bool blended = method_ == DownsampleMethod::Average || method_ == DownsampleMethod::Bicubic;
    row = wholeRow(row, n);
    if (blended && !sameSize) {
        // Only the blending methods need every row; they keep their own count of when an output
        // row is complete.
        blend(row, c, out);
    } else if (method_ == DownsampleMethod::None || sameSize) {
        out(row, sourceRowBytes_);
        // The row goes out untouched at source size, whatever the target size, when the method is
        // None.
        ++nextOutputRow_;
    } else if (shape_.sourceHeight == shape_.targetHeight || std::trunc(c) >= nextOutputRow_) {
        // Taken only when the position reaches the next output row: for 10 rows into 4, rows 3, 5,
        // 8 and 10. When the heights agree, each row is taken.
        subsample(row, out);
    }
    ++rowsReceived_;
}

const std::uint8_t* Downsampler::wholeRow(const std::uint8_t* row, std::size_t n) {
    // A full row is used in place. A short one is copied and filled up with zeros, and the
    // returned pointer then holds only until the next short row overwrites the buffer.
    if (n >= sourceRowBytes_) return row;
    input_.assign(sourceRowBytes_, 0);
    std::memcpy(input_.data(), row, n);
    return input_.data();
}

std::size_t Downsampler::bytesPerColumn(int channels) {
    // Three doubles per channel are kept for each output column, one each in sums_, average_ and
    // spans_, and one byte per channel in the output row.
    const std::size_t perChannel = sizeof(double) * std::size_t(channels);
    // the column's plan, its sums, average and span, the output pixel
    return sizeof(ColumnSpan) + 3 * perChannel + std::size_t(channels);
}

void Downsampler::subsample(const std::uint8_t* row, const RowSink& out) {
    const std::int32_t W = shape_.sourceWidth, w = shape_.targetWidth, bits = shape_.bitsPerPixel;
    // Depths below 8 bits are built up by OR, so bits left from the previous row would show
    // through.
    std::fill(output_.begin(), output_.end(), 0);
    for (std::int32_t x = 0; x < w; ++x) {
        // The product is formed in 64 bits, as x * W can exceed 32. For 10 pixels into 4, the
        // columns picked are 0, 2, 5 and 7.
        const std::int64_t s = static_cast<std::int64_t>(x) * W / w;
        if (bits >= 8) {
            const std::size_t size = static_cast<std::size_t>(bits / 8);
            std::memcpy(&output_[static_cast<std::size_t>(x) * size], &row[static_cast<std::size_t>(s) * size], size);
        } else if (bits == 4) {
            // The even pixel of a byte sits in its high half, both when read and when written.
            const std::uint8_t nibble = (s & 1) ? row[s / 2] & 0x0F : row[s / 2] >> 4;
            output_[x / 2] |= static_cast<std::uint8_t>((x & 1) ? nibble : nibble << 4);
        } else {
            if (row[s / 8] & (0x80 >> (s % 8))) output_[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    // The sink gets the member buffer itself, which the next output row overwrites.
    out(output_.data(), output_.size());
    ++nextOutputRow_;
}

// The colour of pixel x, one value per channel.
void Downsampler::channels(const std::uint8_t* row, std::int32_t x, double* value) const {
    // Depths of 24 and 32 bits give their bytes directly; smaller ones give an index that the
    // palette turns into three values.
    const std::int32_t bits = shape_.bitsPerPixel;
    if (bits >= 24) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8);
        for (int i = 0; i < channelCount_; ++i) value[i] = p[i];
        return;
    }
    std::uint32_t index;
    if (bits == 8) {
        index = row[x];
    } else if (bits == 4) {
        index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    } else {
        index = (row[x / 8] >> (7 - x % 8)) & 1u;
    }
    if (palette_.empty()) {
        // Without a palette the sample itself stands for all three channels, so a 1-bit pixel
        // gives 0 or 1 and not 0 or 255.
        value[0] = value[1] = value[2] = index;
        return;
    }
    // An index past the end of the palette takes its last entry. The entry's lowest byte becomes
    // channel 0.
    const std::uint32_t entry = palette_[std::min<std::size_t>(index, palette_.size() - 1)];
    value[0] = entry & 0xFF;
    value[1] = (entry >> 8) & 0xFF;
    value[2] = (entry >> 16) & 0xFF;
}

std::uint8_t Downsampler::nearestIndex(const int* colour) const {
    if (palette_.empty()) {
        // The root of the mean square gives the sample back when the three channels are equal: 5,
        // 5, 5 gives sqrt(75 / 3) = 5. The 0.5 rounds to the nearest whole number.
        const double sum = double(colour[0]) * colour[0] + double(colour[1]) * colour[1] + double(colour[2]) * colour[2];
        return toByte(std::trunc(std::sqrt(sum / 3) + 0.5));
    }
    std::size_t best = 0;
    std::int64_t bestDistance = INT64_MAX;
    // Indices beyond what the depth can hold are never chosen.
    const std::size_t usable = std::min<std::size_t>(palette_.size(), std::size_t{1} << shape_.bitsPerPixel);
    // Squared distances are compared over the three channels. The strict comparison lets the
    // lowest index win a tie, so duplicate entries always resolve to the first.
    for (std::size_t i = 0; i < usable; ++i) {
        std::int64_t distance = 0;
        for (int k = 0; k < 3; ++k) {
            const std::int64_t d = static_cast<std::int64_t>((palette_[i] >> (8 * k)) & 0xFF) - colour[k];
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

void Downsampler::store(std::int32_t x, const double* value, bool roundHalfUp) {
    const std::int32_t bits = shape_.bitsPerPixel;
    // toByte cuts off the fraction, so the bias decides the rounding: 127.6 is stored as 128 with
    // it and as 127 without.
    const double bias = roundHalfUp ? 0.5 : 0.0;
    if (bits >= 24) {
        std::uint8_t* p = &output_[static_cast<std::size_t>(x) * static_cast<std::size_t>(bits / 8)];
        for (int i = 0; i < channelCount_; ++i) p[i] = toByte(value[i] + bias);
        return;
    }
    int colour[3];
    for (int i = 0; i < 3; ++i) colour[i] = toByte(value[i] + bias);
    const std::uint8_t index = nearestIndex(colour);
    if (bits == 8) {
        output_[x] = index;
    } else if (bits == 4) {
        // Packed pixels are only ORed in, so the caller must have cleared output_ for this row.
        output_[x / 2] |= static_cast<std::uint8_t>((x & 1) ? index & 0x0F : (index & 0x0F) << 4);
    } else if (index != 0) {
        output_[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
}

void Downsampler::planColumns() {
    const std::int32_t W = shape_.sourceWidth, w = shape_.targetWidth;
    columns_.clear();
    double left = 0.0;
    for (std::int32_t x = 0; x < w; ++x) {
        // Columns meet at fractional edges. For 10 pixels into 4 the first runs from 0 to 2.5 and
        // takes pixels 0 and 1 whole and half of pixel 2; the second runs from 2.5 to 5 and takes
        // the other half, then 3 and 4.
        const double right = x == w - 1 ? W - 1 : static_cast<double>(x + 1) * W / w;
        const std::int32_t i0 = static_cast<std::int32_t>(left);
        const std::int32_t i1 = std::min(static_cast<std::int32_t>(right), W - 1);
        const double centre = (left + right) / 2;
        const std::int32_t C = std::min(static_cast<std::int32_t>(centre), W - 1);
        ColumnSpan column{i0, 0, 0.0, 1.0, right - left, C, std::min(C + 1, W - 1), fraction(centre)};
        // The count stays 0 here, and the span of 1 keeps the later division from dividing by
        // zero.
        if (column.span <= 1e-9) {
            column.first = std::min(i0, W - 1);
            column.span = 1.0;
        } else {
            column.count = i1 - i0 + 1;
            column.firstWeight = std::min<double>(i0 + 1, right) - left;
            column.lastWeight = column.count > 1 ? right - i1 : column.firstWeight;
            // A right edge on a column boundary gives that column no weight:
            // it is left out (the first column always has some).
            if (column.count > 1 && column.lastWeight <= 0.0) {
                // The pixel before it becomes the last one and is fully covered, hence weight 1.
                // If only one pixel remains, its weight is firstWeight, the one weighColumns uses.
                --column.count;
                column.lastWeight = column.count > 1 ? 1.0 : column.firstWeight;
            }
        }
        columns_.push_back(column);
        // Each column starts exactly where the one before it ended, so no part of the row is
        // counted twice or left out between them.
        left = right;
    }
    const std::size_t values = columns_.size() * static_cast<std::size_t>(channelCount_);
    sums_.assign(values, 0.0);
    average_.assign(values, 0.0);
    spans_.resize(values);
    // The span is repeated for each channel so that addToOutputRow can run one flat loop over
    // three arrays of equal length.
    for (std::size_t i = 0; i < values; ++i) spans_[i] = columns_[i / static_cast<std::size_t>(channelCount_)].span;
}

// Runs `work` with the pixel reader of the image's depth and its number of
// channels.
template <class Work>
void Downsampler::withPixels(const Work& work) const {
    // Palette pixels: each index through the palette's colour.
    struct PalettePixels {
        const Downsampler* image;
        void operator()(const std::uint8_t* row, std::int32_t i, double* value) const {
            image->channels(row, i, value);
        }
        void weigh(const std::uint8_t* row, std::int32_t i, double weight, double* sum) const {
            double pixel[3];
            image->channels(row, i, pixel);
            for (int k = 0; k < 3; ++k) sum[k] += weight * pixel[k];
        }
    };
    // The channel count travels as a type, so the generic lambdas can size arrays and unroll loops
    // with it at compile time.
    if (shape_.bitsPerPixel == 24) return work(DirectPixels<3>{}, std::integral_constant<int, 3>{});
    if (shape_.bitsPerPixel == 32) return work(DirectPixels<4>{}, std::integral_constant<int, 4>{});
    work(PalettePixels{this}, std::integral_constant<int, 3>{});
}

// Each source row is weighed across once, when it arrives: a row carried
// into the next output row is added to it with the same sums.
void Downsampler::weighColumns(const std::uint8_t* row) {
    withPixels([&](const auto& pixelAt, auto channels) {
        constexpr int N = decltype(channels)::value;
        // Results lie column by column with N values each, the same layout as average_ and spans_.
        double* sums = sums_.data();
        for (const ColumnSpan& column : columns_) {
            double sum[N] = {};
            if (column.count == 0) {
                // A column of no width (the last one when nothing shrinks
                // across) is its left pixel.
                pixelAt(row, column.first, sum);
            } else {
                pixelAt.weigh(row, column.first, column.firstWeight, sum);
                const std::int32_t last = column.first + column.count - 1;
                // Pixels between the two ends lie wholly inside the column and count in full.
                for (std::int32_t i = column.first + 1; i < last; ++i) pixelAt.weigh(row, i, 1.0, sum);
                if (column.count > 1) pixelAt.weigh(row, last, column.lastWeight, sum);
            }
            std::copy(sum, sum + N, sums);
            sums += N;
        }
    });
}

// Adds the row just weighed to the output row being built.
void Downsampler::addToOutputRow(double weight) {
    double* average = average_.data();
    const double* sums = sums_.data();
    const double* spans = spans_.data();
    // Dividing by the span gives the row's mean over each column; the weight is the share of the
    // row that belongs to this output row.
    for (std::size_t i = 0; i < average_.size(); ++i) average[i] += weight * sums[i] / spans[i];
}

// A new output row; with a carried row (the row just weighed), that row is
// its first and weighs `carriedWeight`.
void Downsampler::startOutputRow(const std::uint8_t* carried, double carriedWeight) {
    const std::int32_t H = shape_.sourceHeight, h = shape_.targetHeight;
    std::fill(average_.begin(), average_.end(), 0.0);
    held_ = 0;
    // The interpolation rows: half an output row below the first row.
    const double A = std::trunc(carryBoundary_);
    // Apart from rounding, u is half of H / h whatever A is. For 10 rows into 4 it is 1.25: heldA_
    // becomes 1 and fy_ 0.25, so the rows at positions 1 and 2 of the output row are the ones to
    // keep.
    const double u = (H * A / h - H * (A - 1) / h) / 2;
    heldA_ = static_cast<std::size_t>(std::trunc(u));
    fy_ = u - std::trunc(u);
    if (!carried) return;
    // This relies on sums_ still holding the carried row, so no other row may be weighed between
    // its end and this call.
    addToOutputRow(carriedWeight);
    // The carried row is position 0 of the new output row and does not pass through the saving
    // code in blend(), so it is saved here when it is wanted.
    if (method_ == DownsampleMethod::Bicubic && heldA_ == 0) rowA_.assign(carried, carried + sourceRowBytes_);
    held_ = 1;
}

// Average and bicubic. The output row k covers source rows from the carried
// boundary row to the row where c reaches k; partial rows at either end
// count with the part of them that lies inside.
void Downsampler::blend(const std::uint8_t* row, double c, const RowSink& out) {
    const std::int32_t H = shape_.sourceHeight;
    const std::int32_t w = shape_.targetWidth, h = shape_.targetHeight;
    const std::int32_t r = rowsReceived_;
    const double rowsPerOutput = static_cast<double>(H) / h;
    // The column plan depends only on the widths and is made once, with the first row.
    if (columns_.empty()) {
        planColumns();
        startOutputRow(nullptr, 0.0);
    }
    weighColumns(row);
    const std::size_t position = held_;
    // The last source row always closes an output row, even if the position were to fall short of
    // it.
    const bool ends = H == h || c >= nextOutputRow_ || r == H;
    const double first = carryBoundary_ == 0.0 ? 1.0 : fraction(carryBoundary_) * rowsPerOutput;
    // For 10 rows into 4, row 3 ends at 1.2: the 0.2 past the boundary is 0.2 * 2.5 = 0.5 of a
    // source row. Half of it counts here and the other half is carried on. Rows that neither begin
    // the image nor end an output row count 1.
    addToOutputRow(position == 0 ? first : ends ? 1.0 - fraction(c) * rowsPerOutput : 1.0);

    const bool bicubic = method_ == DownsampleMethod::Bicubic;
    // Saved by position within the output row, as a copy, because the caller's row is not kept.
    // The closing row needs no copy, being still at hand below.
    if (bicubic && !ends && position == heldA_) rowA_.assign(row, row + sourceRowBytes_);
    if (bicubic && !ends && position == heldA_ + 1) rowB_.assign(row, row + sourceRowBytes_);
    if (!ends) {
        ++held_;  // kept for the output row it ends in
        return;
    }

    const bool eightBit = shape_.bitsPerPixel == 8;
    // If the output row closes before a wanted position was saved, the current row stands in for
    // it.
    const std::uint8_t* rowA = heldA_ < position ? rowA_.data() : row;
    const std::uint8_t* rowB = heldA_ + 1 < position ? rowB_.data() : row;
    std::fill(output_.begin(), output_.end(), 0);
    // The interpolated value is mixed with the average. With 100 interpolated and 200 on average,
    // 8-bit images get 170 and the other depths 130.
    const double bilinearShare = eightBit ? 0.3 : 0.7;
    withPixels([&](const auto& pixelAt, auto channels) {
        constexpr int N = decltype(channels)::value;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * N;
            double average[4] = {};
            // The weights of one output row add up to rowsPerOutput, 2.5 in the case of 10 rows
            // into 4, so this division completes the mean.
            for (int k = 0; k < N; ++k) average[k] = average_[at + k] / rowsPerOutput;

            double value[4];
            if (bicubic) {
                const ColumnSpan& column = columns_[static_cast<std::size_t>(x)];
                const double fx = column.share, fy = fy_;
                double a0[N], a1[N], b0[N], b1[N];
                pixelAt(rowA, column.left, a0);
                pixelAt(rowA, column.right, a1);
                pixelAt(rowB, column.left, b0);
                pixelAt(rowB, column.right, b1);
                for (int k = 0; k < N; ++k) {
                    const double bil = fy * fx * a0[k] + fy * (1 - fx) * a1[k] + (1 - fy) * fx * b0[k] +
                                       (1 - fy) * (1 - fx) * b1[k];
                    value[k] = bilinearShare * bil + (1 - bilinearShare) * average[k];
                }
            } else {
                std::copy(average, average + 4, value);
            }
            if constexpr (std::is_same_v<std::decay_t<decltype(pixelAt)>, DirectPixels<N>>) {
                // Colour pixels are stored directly with the same rounding store() would apply,
                // without testing the depth for each pixel.
                std::uint8_t* p = &output_[at];
                for (int k = 0; k < N; ++k) p[k] = toByte(value[k] + 0.5);
            } else {
                // Here 8-bit values are cut off, while 1-bit and 4-bit ones are rounded before the
                // index is looked up.
                store(x, value, !eightBit);
            }
        }
    });
    out(output_.data(), output_.size());
    ++nextOutputRow_;
    // Set before the next output row is started, since startOutputRow and the carried weight both
    // read it. After the last source row nothing is started.
    carryBoundary_ = c;
    // The part of R below the boundary belongs to the next output row.
    if (r != H) startOutputRow(row, fraction(carryBoundary_) * rowsPerOutput);
}

}  // namespace korvi
