// Reduces an image row by row while its rows arrive: subsampling, average
// or bicubic (a blend of the average and a two-by-two interpolation), for
// 1, 4 and 8 bits (palette indices, resampled in colour and mapped back to
// the nearest entry of the image's own palette), 24 bits (RGB) and 32 bits
// (CMYK). Each source row is weighed across when it arrives and added to the
// output row it belongs to, so however many source rows make one output row,
// at most two are held (the bicubic method's interpolation rows).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace korvi {

enum class DownsampleMethod : std::int32_t { None = 0, Average = 1, Subsample = 2, Bicubic = 3 };

struct ImageShape {
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t bitsPerPixel = 24;
};

// Bytes of one packed row of `width` pixels.
std::size_t rowBytes(std::int32_t bitsPerPixel, std::int32_t width);

// The target as written: never larger than the source, at least 1 x 1.
ImageShape clampedShape(ImageShape shape);

class Downsampler {
public:
    using RowSink = std::function<void(const std::uint8_t* row, std::size_t n)>;

    // palette: red in the low byte, then green, then blue; empty when the
    // indices stand for grey levels (value v is the colour v, v, v).
    Downsampler(DownsampleMethod method, const ImageShape& shape, std::vector<std::uint32_t> palette);

    // The next source row (from the top); a short row is completed with
    // zeros. Delivers zero or one output row of the target width.
    void pushRow(const std::uint8_t* row, std::size_t n, const RowSink& out);

    std::int32_t rowsDelivered() const { return nextOutputRow_ - 1; }
    const ImageShape& shape() const { return shape_; }

    // Bytes the downsampler holds per output column of an image with this
    // many channels (3, or 4 for CMYK); besides them, at most three source
    // rows (the bicubic method's two and a short row's completion).
    static std::size_t bytesPerColumn(int channels);

private:
    double rowPosition(std::int32_t r) const;
    // The row as read: a short row completed with zeros.
    const std::uint8_t* wholeRow(const std::uint8_t* row, std::size_t n);
    void subsample(const std::uint8_t* row, const RowSink& out);
    void weighColumns(const std::uint8_t* row);
    void addToOutputRow(double weight);
    void blend(const std::uint8_t* row, double c, const RowSink& out);
    void startOutputRow(const std::uint8_t* carried, double carriedWeight);
    void channels(const std::uint8_t* row, std::int32_t x, double* value) const;
    template <class Work>
    void withPixels(const Work& work) const;
    void store(std::int32_t x, const double* value, bool roundHalfUp);
    std::uint8_t nearestIndex(const int* colour) const;

    DownsampleMethod method_;
    ImageShape shape_;
    std::vector<std::uint32_t> palette_;
    int channelCount_;
    std::size_t sourceRowBytes_;
    // The source columns of each output column with their weights, the same
    // for every row, worked out at the first blended row. Every column
    // between the first and the last weighs 1.
    struct ColumnSpan {
        std::int32_t first;  // the first source column
        std::int32_t count;  // source columns weighed; 0: a column of no width, its first pixel as it is
        double firstWeight, lastWeight;
        double span;  // the source width it covers (1 for no width)
        // The interpolation's two columns about its middle, and the share of the first.
        std::int32_t left, right;
        double share;
    };
    void planColumns();
    std::vector<ColumnSpan> columns_;
    // The row just arrived weighed across each output column, per channel.
    std::vector<double> sums_;
    // The output row being built: the weighed rows added so far, in order,
    // each value divided by its column's span (repeated per channel).
    std::vector<double> average_;
    std::vector<double> spans_;
    // Rows that arrived for it; the carried row counts as the first.
    std::size_t held_ = 0;
    // The interpolation's two rows, at heldA_ and heldA_ + 1 of the output
    // row (its last row, the one arriving, when it has fewer).
    std::vector<std::uint8_t> rowA_, rowB_;
    std::size_t heldA_ = 0;
    double fy_ = 0.0;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    std::int32_t rowsReceived_ = 1;
    std::int32_t nextOutputRow_ = 1;
    double carryBoundary_ = 0.0;
};

}  // namespace korvi
