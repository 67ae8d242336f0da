// The pieces every drawing entry shares besides the save block (save_block.h):
// clip emission, path emission with rectangle detection, line attributes to
// line style, and painting with a brush. Text and bitmap calls use them too.
#pragma once

#include "gfxdriver/driver_device.h"

#include <cstdint>
#include <vector>

namespace korvipdf {

// The realized brush, allocated through the graphics engine and owned by it:
// this header, then the pattern rows (each padded to 4 bytes), then the
// colour-translation table.
struct BrushTile {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t format;  // BMF_ code of the stored rows
    std::uint32_t flags;   // bit 0: rows stored top-down
    std::uint32_t paletteCount;
    std::uint32_t paletteOffset;
    std::uint32_t hatch;  // below HS_DDI_MAX a hatch style, else a pattern
};
static_assert(sizeof(BrushTile) == 28);

// Middle grey strokes a brush that has no single colour.
constexpr std::uint32_t kMiddleGrey = 0x7F7F7F;
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;
// A fill mix that leaves the destination unchanged in both halves.
constexpr MIX kMixLeaveAlone = 0x0B0B;

// Device coordinates of one drawing call, as points for the engine.
class DeviceToPoints {
public:
    explicit DeviceToPoints(const DriverDevice& device) : geometry_(deviceGeometry(device)) {}
    double x(FIX v) const { return geometry_.toPoints(v / 16.0); }
    double length(FIX v) const { return geometry_.lengthToPoints(v / 16.0); }
    double atDevice(double v) const { return geometry_.toPoints(v); }
    double lengthAtDevice(double v) const { return geometry_.lengthToPoints(v); }
    int resolution() const { return geometry_.resolution; }

private:
    PageGeometry geometry_;
};

// The draw bounds of a path in device units, right and bottom exclusive.
RECTL pathDrawBounds(PATHOBJ* path);
// Writes the clip region; true when it wrote one.
bool emitClip(DriverDevice& device, CLIPOBJ* clip, const RECTL* drawBounds);
// Writes the path, its points moved by `origin` (device units: a glyph's
// outline is relative to its origin); false on a malformed path (a Bézier
// record whose points do not make whole curves).
bool emitPath(DriverDevice& device, PATHOBJ* path, POINTL origin = {0, 0});

// The line style of the line attributes (their miter limit raised to 1 when
// below), with the storage its dash array points into.
struct ConvertedLine {
    LineStyle style{};
    std::vector<double> dashes;
};
ConvertedLine convertLine(LINEATTRS& attributes, XFORMOBJ* transform, const PageGeometry& geometry);
// Converts the line attributes and writes the line style.
void writeLineStyle(DriverDevice& device, LINEATTRS* attributes, XFORMOBJ* transform);
// Sets the stroke colour of a brush: its own, or middle grey.
void setStrokeColour(DriverDevice& device, BRUSHOBJ* brush);

// Sets the fill colour or pattern of the brush and, withOperator, paints the
// path written before (fillMode FP_WINDINGMODE: nonzero, else even-odd).
// Hatches and pattern tiles become tiling patterns whose cells start at the
// brush origin. False when the brush cannot be had.
bool paintWithBrush(DriverDevice& device, BRUSHOBJ* brush, FLONG fillMode, bool withOperator,
                    const POINTL* brushOrigin = nullptr);

}  // namespace korvipdf
