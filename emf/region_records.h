// The records of path drawing, region painting and clipping that the player
// hands on: ANGLEARC, POLYDRAW and POLYDRAW16, FILLRGN, FRAMERGN, PAINTRGN,
// SETPIXELV, OFFSETCLIPRGN and SETROP2, and the region data that
// EXTSELECTCLIPRGN shares.
#pragma once

#include "emf/emf_file.h"
#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"

#include <functional>
#include <optional>
#include <vector>

namespace emf {

// A brush the picture made or a stock brush, by its object handle; nothing
// for a handle that names no brush.
using BrushLookup = std::function<std::optional<hostgdi::Brush>(std::uint32_t handle)>;

// Plays the record when it is one of these (`known` false otherwise). False
// when the record is too short for its contents, names what it cannot have
// or passes one of `limits`.
bool playRegionRecord(const Record& record, hostgdi::DrawingContext& dc, const BrushLookup& brushOf,
                      PlayLimits& limits, bool& known);

// The rectangles of region data of `size` bytes at `at`, each checked against
// the data and the record; no more than kMaxRegionRects.
bool regionRects(const RecordReader& r, std::size_t at, std::uint32_t size, std::vector<RECTL>& out,
                 PlayLimits& limits);

}  // namespace emf
