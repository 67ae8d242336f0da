// Reduces an image row by row while its rows arrive: subsampling, average
// or bicubic (a blend of the average and a two-by-two interpolation), for
// 1, 4 and 8 bits (palette indices, resampled in colour and mapped back to
// the nearest entry of the image's own palette), 24 bits (RGB) and 32 bits
// (CMYK). Only the source rows of one output row are held.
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

private:
    double rowPosition(std::int32_t r) const;
    void subsample(const std::uint8_t* row, const RowSink& out);
    // A held source row: its bytes, and per output column and channel its
    // pixels weighed across that column.
    struct SourceRow {
        std::vector<std::uint8_t> bytes;
        std::vector<double> sums;
    };
    SourceRow& takeRow(const std::uint8_t* row, std::size_t n);
    void weighColumns(SourceRow& source) const;
    void blend(double c, const RowSink& out);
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
    // for every row, worked out at the first blended row.
    struct ColumnSpan {
        std::int32_t first;     // the first source column
        std::int32_t count;     // source columns weighed; 0: a column of no width, its first pixel as it is
        std::size_t weightsAt;  // where its weights start in columnWeights_
        double span;            // the source width it covers (1 for no width)
        // The interpolation's two columns about its middle, and the share of the first.
        std::int32_t left, right;
        double share;
    };
    void planColumns();
    std::vector<ColumnSpan> columns_;
    std::vector<double> columnWeights_;
    // The rows of the output row being built, the newest last: rows_[0] to
    // rows_[held_ - 1]; the slots beyond are kept for reuse.
    std::vector<SourceRow> rows_;
    std::size_t held_ = 0;
    std::vector<double> rowWeight_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    std::int32_t rowsReceived_ = 1;
    std::int32_t nextOutputRow_ = 1;
    double carryBoundary_ = 0.0;
};

}  // namespace korvi
