// The EMF records that carry bitmaps: block transfers, DIBs drawn and set,
// and pattern brushes. Every header, colour table and bits area is checked
// against the record; a record whose parts do not fit is malformed and
// nothing of it is read.
#pragma once

#include "emf/emf_file.h"
#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"

namespace emf {

enum : std::uint32_t {
    BITBLT = 76, STRETCHBLT = 77, MASKBLT = 78, PLGBLT = 79, SETDIBITSTODEVICE = 80, STRETCHDIBITS = 81,
    CREATEMONOBRUSH = 93, CREATEDIBPATTERNBRUSHPT = 94, ALPHABLEND = 114, TRANSPARENTBLT = 116,
};

bool isBitmapTransfer(std::uint32_t type);
// Plays one block-transfer record; false when it is malformed or passes one
// of `limits` (which then names it). Tables of palette indices take their
// colours from `palette`, the selected one.
bool playBitmapTransfer(const Record& record, hostgdi::DrawingContext& dc, PlayLimits& limits,
                        std::span<const std::uint32_t> palette);
// The handle and brush of a CREATEMONOBRUSH or CREATEDIBPATTERNBRUSHPT
// record (its bitmap copied); false when it is malformed or passes one of `limits`.
bool readPatternBrush(const Record& record, std::uint32_t& handle, hostgdi::Brush& brush, PlayLimits& limits,
                      std::span<const std::uint32_t> palette);

}  // namespace emf
