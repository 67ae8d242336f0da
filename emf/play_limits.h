// What one picture may make the player do. A picture is whatever an
// application or a file from elsewhere hands the printer, so every amount of
// memory or work a record can ask for is bounded here, far above what a real
// document asks. A record past a limit is skipped and counted under the
// limit's name; the rest of the page prints. (The bitmap limits the drawing
// front applies to every caller are in hostgdi/front/bitmap.h; the depth of
// saved states and distinct fonts in hostgdi/front/drawing_context.h: past the
// font limit text is drawn in the plain default font, and counted.)
#pragma once

#include "hostgdi/front/drawing_context.h"

#include <cstddef>
#include <cstdint>

namespace emf {

// Coordinates and sizes of source rectangles and points, and the start scan
// of SETDIBITSTODEVICE: the front works in 32-bit device arithmetic, where
// the sum or difference of two such values must still fit. Larger values
// cannot name pixels of a bitmap a record can hold, so the record is
// malformed rather than past a limit.
constexpr std::int64_t kMaxSourceCoordinate = std::int64_t{1} << 28;

// Pixels of the bitmaps one page draws, and of what the front renders itself
// (gradients, turned, stretched and blended copies: the device pixels it
// makes, where the sheet and the clip let them show, whatever the transform).
// Each transfer is decoded, read, downsampled and coded anew, near 100
// million pixels a second: this keeps a page to seconds, while a page of
// twenty full-page 600 dpi scans stays below it.
constexpr std::uint64_t kMaxPagePixels = std::uint64_t{1} << 30;

// Bytes of pattern-brush bitmaps a picture holds at once: each brush keeps a
// decoded copy, and run-length coding lets a small record ask for 64 MiB. A
// real document's brushes are tiles of a few kilobytes.
constexpr std::uint64_t kMaxBrushBytes = std::uint64_t{64} << 20;

// Bytes of logical palettes a picture holds at once: a RESIZEPALETTE of 16
// bytes may ask for the most entries a palette has, 65,535 (256 KiB), and a
// picture may make as many palettes as it has handles. A real document's
// palettes have a few hundred entries, and it keeps a few of them.
constexpr std::uint64_t kMaxPaletteBytes = std::uint64_t{16} << 20;

// Objects (pens, brushes, fonts and palettes) a picture holds at once: an
// EMF counts the handles it uses in 16 bits, so no picture GDI records
// holds more.
constexpr std::size_t kMaxObjects = 0xFFFF;

// Rectangles of one region record (clip, fill, frame, paint): the front
// combines regions band by band, in time that grows with the product of
// their rectangles. GDI's own regions of a page's shapes have a few hundred.
constexpr std::size_t kMaxRegionRects = 10000;

// The names the report counts records under.
inline constexpr const char* kPagePixelsLimit = "pixels per page";
inline constexpr const char* kPictureSizeLimit = "picture size";
inline constexpr const char* kBrushBytesLimit = "pattern brush memory";
inline constexpr const char* kPaletteBytesLimit = "palette memory";
inline constexpr const char* kObjectsLimit = "objects";
inline constexpr const char* kRegionRectsLimit = "region rectangles";
inline constexpr const char* kSaveDepthLimit = "saved states";
inline constexpr const char* kClipWorkLimit = "clip path work";
inline constexpr const char* kFontsLimit = "distinct fonts";

// The limit the record being played ran into, if any. It is also what the
// drawing front may render for the page.
class PlayLimits final : public hostgdi::RenderBudget {
public:
    // Notes `limit` and answers false, so a check reads `return within || limits.passed(name)`.
    bool passed(const char* limit) {
        passed_ = limit;
        return false;
    }
    // True while the page's pixels stay within kMaxPagePixels with `pixels` more.
    bool drawPixels(std::uint64_t pixels) {
        if (pixels > kMaxPagePixels - pagePixels_) return passed(kPagePixelsLimit);
        pagePixels_ += pixels;
        return true;
    }
    bool render(std::uint64_t pixels) override { return drawPixels(pixels); }
    // The limit the last record passed (null when none), cleared.
    const char* take() {
        const char* limit = passed_;
        passed_ = nullptr;
        return limit;
    }

private:
    std::uint64_t pagePixels_ = 0;
    const char* passed_ = nullptr;
};

}  // namespace emf
