// The EMF record GRADIENTFILL: vertices and rectangles or triangles, every
// count and vertex index checked against the record before anything is drawn.
#pragma once

#include "emf/emf_file.h"
#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"

namespace emf {

constexpr std::uint32_t GRADIENTFILL = 118;

// Plays a GRADIENTFILL record; false when it is malformed (counts beyond
// the record, an unknown mode, a vertex index past the vertices) or its
// shapes would render more pixels than the page has left in `limits`.
bool playGradientFill(const Record& record, hostgdi::DrawingContext& dc, PlayLimits& limits);

}  // namespace emf
