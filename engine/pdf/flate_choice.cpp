/*
 * Picks a stream's Flate coder by how its input comes: a streaming coder for arriving data, a
 * whole-buffer coder for the rest.
 */
#include "engine/pdf/flate_choice.h"

#include "engine/pdf/flate_coder.h"
#include "engine/pdf/whole_flate_coder.h"

namespace korvi {

std::unique_ptr<StreamCoder> makeFlateCoder(ByteSink& sink, FlateInput input) {
    if (input == FlateInput::Arriving) return std::make_unique<FlateCoder>(sink);
    if (input == FlateInput::ArrivingPredicted) return std::make_unique<FlateCoder>(sink, kPredictedFlateLevel);
    return std::make_unique<WholeFlateCoder>(sink);
}

}  // namespace korvi
