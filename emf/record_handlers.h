// What the player's record handlers share: the playback they play onto, and
// each module's handlers by record type, which the player gathers into its
// one dispatch table. A handler answers false when its record is too short
// for its contents, names objects or values it cannot have, or passes one of
// the limits (which then names it); every size, offset and count is checked
// against the record before anything is read.
#pragma once

#include "emf/emf_file.h"
#include "emf/object_table.h"
#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"

#include <span>

namespace emf {

struct Playback {
    explicit Playback(hostgdi::DrawingContext& drawing) : dc(drawing) {}
    hostgdi::DrawingContext& dc;
    PlayLimits limits;
    ObjectTable objects;
    // The shapes of consecutive GRADIENTFILL records, drawn as one image
    // before the next record of another type.
    hostgdi::GradientBatch gradients;
};

struct RecordHandler {
    std::uint32_t type;
    bool (*play)(Playback& p, const RecordReader& r);
};

// State, transforms, paths, lines, shapes and clip rectangles (drawing_records.cpp).
std::span<const RecordHandler> drawingRecords();
// Pens and brushes made, objects selected and deleted (object_records.cpp).
std::span<const RecordHandler> objectRecords();
// Fonts, the text state and strings (text_records.cpp).
std::span<const RecordHandler> textRecords();
// Regions, clip regions, point-typed paths, pixels and mixes (region_records.cpp).
std::span<const RecordHandler> regionRecords();
// Block transfers, DIBs and pattern brushes (bitmap_records.cpp).
std::span<const RecordHandler> bitmapRecords();
// Logical palettes (palette_records.cpp).
std::span<const RecordHandler> paletteRecords();
// GRADIENTFILL (gradient_records.cpp).
std::span<const RecordHandler> gradientRecords();

// Every module's handlers (and the file's own records), which the player
// gathers into its table: one handler a record type, below kRecordTypeEnd
// (a test checks both).
std::span<const std::span<const RecordHandler>> handlerModules();

}  // namespace emf
