#include "engine/image/image_memory.h"

#include "engine/image/downsampler.h"
#include "engine/image/image_spool.h"
#include "engine/image/jpeg_coder.h"
#include "engine/image/jpx_coder.h"

#include <algorithm>

namespace korvi {

namespace {

// What does not follow the width: the spool's block and the Flate coders'
// buffers and compressor.
constexpr std::uint64_t kFixedBytes = ImageSpool::kBlockSize + (std::uint64_t{2} << 20);

std::uint64_t coderBytes(const ImageWork& work) {
    const auto width = static_cast<std::uint64_t>(work.width);
    switch (work.filter) {
    case FilterMode::Jpx: return jpxWorkingBytes(work.width, work.components);
    case FilterMode::Dct: return width * JpegCoder::bytesPerColumn(work.components);
    case FilterMode::CcittGroup3:
    case FilterMode::CcittGroup4: return 3 * (width + 7) / 8;  // the reference row, the row and its code
    case FilterMode::RunLength: return 2 * rowBytes(work.bitsPerPixel, work.width);
    default: return 0;
    }
}

}  // namespace

std::uint64_t imageWorkingBytes(const ImageWork& work) {
    const auto width = static_cast<std::uint64_t>(std::max(work.width, 1));
    std::uint64_t bytes = kFixedBytes + 2 * rowBytes(work.bitsPerPixel, work.width) + coderBytes(work);
    if (work.resampled) bytes += width * Downsampler::bytesPerColumn(work.bitsPerPixel == 32 ? 4 : 3);
    return bytes;
}

std::int32_t widestWithinImageMemory(const ImageWork& work) {
    if (imageWorkingBytes(work) <= kMostImageMemory) return work.width;
    // The memory grows with the width: the widest that fits, by halving.
    ImageWork narrower = work;
    narrower.resampled = true;
    std::int32_t fits = 1, passes = work.width;
    while (passes - fits > 1) {
        narrower.width = fits + (passes - fits) / 2;
        (imageWorkingBytes(narrower) <= kMostImageMemory ? fits : passes) = narrower.width;
    }
    return fits;
}

}  // namespace korvi
