// Flate whose rows are first passed through PNG's predictors: each row is
// written as the difference from its left, upper or both neighbours that
// codes smallest (the choice of the least sum of absolute differences, as
// libpng makes it), behind a byte naming the predictor. Lossless; photos and
// scans code far smaller than as plain Flate. Readers undo it by the image's
// /DecodeParms << /Predictor 15 ... >>.
#pragma once

#include "engine/pdf/flate_choice.h"
#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvi {

class PngPredictorCoder final : public StreamCoder {
public:
    // Rows of `rowBytes` bytes whose pixels are `pixelBytes` bytes apart (1
    // for pixels of less than a byte).
    PngPredictorCoder(ByteSink& sink, FlateInput input, std::size_t rowBytes, std::size_t pixelBytes);

    void start() override;
    // Bytes are gathered into rows; a row is coded once it is whole.
    void write(const std::uint8_t* bytes, std::size_t n) override;
    // A last row left short is completed with zeros.
    void finish() override;

private:
    void codeRow();

    std::unique_ptr<StreamCoder> flate_;
    std::size_t pixelBytes_;
    std::vector<std::uint8_t> row_;       // the row being gathered
    std::vector<std::uint8_t> previous_;  // the row above it (zeros above the first)
    std::vector<std::uint8_t> best_;      // the predictor byte and the chosen row
    std::vector<std::uint8_t> trial_;
    std::size_t gathered_ = 0;
};

}  // namespace korvi
