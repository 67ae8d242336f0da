// The one place that decides which coder a Flate stream gets. Both write the
// same /FlateDecode format at the same level (predicted image rows apart).
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>

namespace korvi {

// zlib's default level, which every Flate stream of the engine is coded at.
inline constexpr int kFlateLevel = 6;
// The same effort on libdeflate's scale, which is not zlib's: its 6 codes
// pages of text 4% larger than zlib's 6, its 7 codes every kind of page
// smaller (text 2%, shapes 3%) and is still more than twice as fast.
inline constexpr int kWholeFlateLevel = 7;

// Image rows already passed through PNG's predictors and written as they
// arrive: zlib's level 3 codes them within half a percent of its 6 (a
// 6000 by 4000 photograph: 24.94 MB against 24.84 MB) in a third of the
// time, the predictors leaving little for longer searches to find.
inline constexpr int kPredictedFlateLevel = 3;

// What the engine knows of a stream's input when it starts one.
enum class FlateInput : std::uint8_t {
    // The stream is made whole before it is written (page content, object
    // streams, fonts, maps, profiles, small images): coded in one call by
    // libdeflate, faster than zlib and a little smaller.
    Whole,
    // The stream is written as it arrives and may be any size (a large image
    // spooled to its file, an attachment): zlib's streaming deflate.
    Arriving,
    // The same for predicted image rows, at kPredictedFlateLevel.
    ArrivingPredicted,
};

std::unique_ptr<StreamCoder> makeFlateCoder(ByteSink& sink, FlateInput input);

}  // namespace korvi
