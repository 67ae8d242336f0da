// What one image may hold in memory while the engine codes it. The engine
// runs in the printing application's 32-bit process, whose 2 GB are mostly
// the application's own, and codes one image at a time: an image keeps within
// kMostImageMemory whatever its height (rows are coded as they arrive, JPEG
// 2000 a band of tiles at a time), and one too wide for that is written at the
// widest size that fits, rather than failing. Besides this the engine holds
// at most two copies of a source row (the bicubic method's interpolation
// rows), a fraction of what the caller holds of the bitmap.
#pragma once

#include "engine/pdf/output_stream.h"

#include <cstdint>

namespace korvi {

// A 600 dpi colour scan of an A3 page (7016 pixels across) coded with JPEG
// 2000 takes about 52 MiB; every other filter far less.
inline constexpr std::uint64_t kMostImageMemory = std::uint64_t{64} << 20;

struct ImageWork {
    FilterMode filter = FilterMode::Flate;
    std::int32_t bitsPerPixel = 24;
    std::int32_t components = 3;  // of the coded samples: 1 grey, 3 RGB, 4 CMYK
    std::int32_t width = 1;       // as written
    bool resampled = false;
};

// The memory the engine holds for an image, at most: its rows, the
// downsampler's sums, the coder and the spool's block.
std::uint64_t imageWorkingBytes(const ImageWork& work);

// The widest an image may be written within kMostImageMemory, resampled when
// narrower than work.width: work.width when it fits, at least 1.
std::int32_t widestWithinImageMemory(const ImageWork& work);

}  // namespace korvi
