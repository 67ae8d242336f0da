/*
 * Cuts a byte stream into rows, runs each through all five PNG filters and passes the best result
 * to an inner Flate coder. Writes may split rows anywhere; codeRow runs whenever one is full, and
 * finish codes what remains before closing the inner coder. start comes first, as it opens that
 * coder and clears the row above.
 */
#include "engine/image/png_predictor_coder.h"

#include "engine/image/png_filters.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

using png::Filter;

// The row through one filter into `out`; the sum of the results as signed
// bytes, which the choice takes the least of.
template <Filter kind>
std::uint64_t predict(const std::uint8_t* row, const std::uint8_t* up, std::size_t n, std::size_t pixel,
                      std::uint8_t* out) {
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const bool inside = k >= pixel;
        const int guess = png::guess(kind, inside ? row[k - pixel] : 0, up[k], inside ? up[k - pixel] : 0);
        const auto v = static_cast<std::uint8_t>(row[k] - guess);
        out[k] = v;
        // Counts the distance from 0 either way round: 3 adds 3, and 253, which is -3, adds 3 too.
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

using PredictFunction = std::uint64_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t,
                                          std::uint8_t*);
// Indexed by filter number, so the order must follow the Filter enum.
constexpr PredictFunction kPredictors[] = {predict<png::kNone>, predict<png::kSub>, predict<png::kUp>,
                                           predict<png::kAverage>, predict<png::kPaeth>};

}  // namespace

PngPredictorCoder::PngPredictorCoder(ByteSink& sink, FlateInput input, std::size_t rowBytes, std::size_t pixelBytes)
    : flate_(makeFlateCoder(sink, input == FlateInput::Arriving ? FlateInput::ArrivingPredicted : input)),
      pixelBytes_(std::max<std::size_t>(pixelBytes, 1)),
      row_(rowBytes),
      previous_(rowBytes),
      best_(rowBytes + 1),
      trial_(rowBytes + 1) {}

void PngPredictorCoder::start() {
    flate_->start();
    std::fill(previous_.begin(), previous_.end(), 0);
    gathered_ = 0;
}

void PngPredictorCoder::write(const std::uint8_t* bytes, std::size_t n) {
    // With rows of no bytes the loop below would take nothing and never end.
    if (row_.empty()) return;
    while (n > 0) {
        const std::size_t take = std::min(n, row_.size() - gathered_);
        std::memcpy(row_.data() + gathered_, bytes, take);
        gathered_ += take, bytes += take, n -= take;
        if (gathered_ == row_.size()) codeRow();
    }
}

void PngPredictorCoder::codeRow() {
    const std::size_t n = row_.size();
    std::uint64_t least = UINT64_MAX;
    for (std::uint8_t kind = png::kNone; kind <= png::kPaeth; ++kind) {
        const std::uint64_t sum = kPredictors[kind](row_.data(), previous_.data(), n, pixelBytes_, trial_.data() + 1);
        // On a tie the lower filter number stays.
        if (sum >= least) continue;
        least = sum;
        trial_[0] = kind;
        // Swapped to save a copy; the next trial overwrites whatever it receives.
        std::swap(best_, trial_);
    }
    flate_->write(best_.data(), best_.size());
    // The unfiltered row becomes the one above. The old bytes now in row_ are replaced before the
    // next codeRow, by write or by the zeros of finish.
    std::swap(previous_, row_);
    gathered_ = 0;
}

void PngPredictorCoder::finish() {
    if (gathered_ > 0) {
        std::fill(row_.begin() + static_cast<std::ptrdiff_t>(gathered_), row_.end(), 0);
        codeRow();
    }
    flate_->finish();
}

}  // namespace korvi
