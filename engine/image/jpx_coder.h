// JPEG 2000 (JPXDecode) through OpenJPEG: a complete JP2 file, grey as one
// component with the sGray colour space, colour as three sRGB components.
// The image is coded in tiles while its rows arrive: the coder holds one band
// of rows as high as a tile and codes the band's tiles when its last row
// comes, so its memory follows the width and the tile size, never the
// height. The file goes to the sink as it is coded; the one length JP2 puts
// ahead of the code stream is filled in at the end.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvi {

struct JpxParams {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t components = 3;  // 1 grey or 3 RGB
    std::int32_t quality = 75;    // 0 to 100
};

// Quality q asks for coded data of q percent of the raw samples' size, which
// is OpenJPEG's compression ratio 100 / q; 100 is lossless, 0 is taken as 1.
// Every tile is coded at that rate.
float jpxCompressionRatio(std::int32_t quality);

// Tiles of at most kJpxTileSide pixels a side, the width and the height each
// cut into equal parts: a tile boundary costs a little quality, so tiles are
// as large as the codec's memory for one tile allows. The band of rows the
// coder holds (tileHeight rows across the whole width) stays within
// kMostJpxBandBytes: a wide image gets lower tiles, never fewer than
// kLeastJpxTileHeight rows (one code block) unless the image is lower.
inline constexpr std::int32_t kJpxTileSide = 1024;
inline constexpr std::int32_t kLeastJpxTileHeight = 64;
inline constexpr std::uint64_t kMostJpxBandBytes = std::uint64_t{24} << 20;

struct JpxTiling {
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
};
JpxTiling jpxTiling(std::int32_t width, std::int32_t height, std::int32_t components);

// The memory the coder and the codec hold for an image of this width, at
// most: the band, and the codec's work on one tile (about ten bytes a sample:
// its samples, their wavelet coefficients and the tile's coded data).
std::uint64_t jpxWorkingBytes(std::int32_t width, std::int32_t components);

class JpxCoder final : public StreamCoder {
public:
    JpxCoder(RewritableSink& sink, const JpxParams& params);
    ~JpxCoder() override;
    JpxCoder(const JpxCoder&) = delete;
    JpxCoder& operator=(const JpxCoder&) = delete;

    // Sets the codec up and delivers the file's header. An image the codec
    // refuses fails here, before any row is taken.
    void start() override;
    // One row of width x components bytes; a short row is completed with
    // zeros, rows past the height are ignored.
    void write(const std::uint8_t* row, std::size_t n) override;
    // Rows never written are blank. Ends the file.
    void finish() override;

    // After a failure nothing more is delivered, and what was is incomplete.
    bool failed() const override { return failed_; }
    const std::string& error() const { return error_; }
    const JpxTiling& tiling() const { return tiling_; }

private:
    struct Codec;
    void codeBand();
    void fail();

    RewritableSink& sink_;
    JpxParams params_;
    JpxTiling tiling_;
    std::unique_ptr<Codec> codec_;
    // The band's tiles one after another, each as the codec takes it: the
    // plane of each component, row by row.
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> shortRow_;
    std::int32_t bandTop_ = 0;
    std::int32_t bandRows_ = 0;
    std::int32_t rowsWritten_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace korvi
