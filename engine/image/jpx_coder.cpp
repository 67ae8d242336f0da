/*
 * Codes rows of 8-bit grey or RGB samples as a JP2 file through OpenJPEG, holding one band of
 * tiles rather than the whole picture. start() sets up the codec, write() sorts each row into the
 * band by tile and component, and a full band goes to the codec tile by tile. finish() supplies
 * missing rows and closes the file. The codec's output returns through callbacks that append to
 * the sink or rewrite bytes already delivered. After a failure the codec is gone, and further rows
 * are ignored until start() is called again.
 */
#include "engine/image/jpx_coder.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace korvi {

namespace {

// The file as OpenJPEG writes it: appended to the sink, except the bytes it
// goes back for (the code stream box's length), which are rewritten.
struct SinkFile {
    RewritableSink& sink;
    std::uint64_t end = 0;       // bytes delivered
    std::uint64_t position = 0;  // where the codec writes next, never past the end

    // Does nothing when `to` is not past the end. A gap of 150 bytes goes out as 64, 64 and 22.
    void fillTo(std::uint64_t to) {
        static constexpr std::uint8_t kZeros[64] = {};
        while (end < to) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof kZeros, to - end));
            sink.rawWrite(kZeros, n);
            end += n;
        }
    }
};

// The callbacks run inside OpenJPEG's C code, which an exception must not
// cross: a sink that throws (memory exhausted) fails the write instead.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T n, void* user) try {
    auto* file = static_cast<SinkFile*>(user);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t left = n;
    // A write may straddle the end: with position 90, end 100 and 30 bytes, 10 are rewritten and
    // 20 appended, leaving both at 120.
    if (file->position < file->end) {
        const auto back = static_cast<std::size_t>(std::min<std::uint64_t>(left, file->end - file->position));
        file->sink.rewrite(file->position, p, back);
        file->position += back;
        p += back;
        left -= back;
    }
    if (left > 0) {
        file->sink.rawWrite(p, left);
        file->position += left;
        file->end += left;
    }
    return n;
} catch (...) {
    // OpenJPEG takes this value as a failed write.
    return static_cast<OPJ_SIZE_T>(-1);
}

// Skipped bytes are zeros until the codec writes them.
OPJ_OFF_T skipBytes(OPJ_OFF_T n, void* user) try {
    auto* file = static_cast<SinkFile*>(user);
    // A skip may go backwards, but not before the first byte.
    if (n < 0 && static_cast<std::uint64_t>(-n) > file->position) return -1;
    file->position = static_cast<std::uint64_t>(static_cast<OPJ_OFF_T>(file->position) + n);
    file->fillTo(file->position);
    return n;
} catch (...) {
    return -1;
}

OPJ_BOOL seekTo(OPJ_OFF_T n, void* user) try {
    auto* file = static_cast<SinkFile*>(user);
    if (n < 0) return OPJ_FALSE;
    file->position = static_cast<std::uint64_t>(n);
    // Zeros fill any gap, so that position never passes end; writeBytes() relies on this when it
    // appends.
    file->fillTo(file->position);
    return OPJ_TRUE;
} catch (...) {
    return OPJ_FALSE;
}

// Keeps only the first message, without its trailing newlines; fail() then leaves it in place. An
// exception is swallowed here because the caller is C code.
void keepMessage(const char* message, void* user) try {
    auto* error = static_cast<std::string*>(user);
    if (error->empty() && message) {
        error->assign(message);
        while (!error->empty() && error->back() == '\n') error->pop_back();
    }
} catch (...) {
}

void ignoreMessage(const char*, void*) {}

// Resolution levels a tile is large enough for (each halves the size).
OPJ_UINT32 resolutionsFor(std::int32_t width, std::int32_t height) {
    // The shorter side decides: 100 gives 2 levels, and 1024 or more gives the full 6.
    OPJ_UINT32 levels = 1;
    for (std::int32_t side = std::min(width, height); side >= 64 && levels < 6; side /= 2) ++levels;
    return levels;
}

// `length` cut into equal parts of at most `most`.
std::int32_t equalPart(std::int32_t length, std::int32_t most) {
    // Both divisions round up. A length of 2500 with at most 1000 makes 3 parts of 834, the last
    // one 832, instead of leaving a last part of 500.
    const std::int32_t parts = (length + most - 1) / most;
    return (length + parts - 1) / parts;
}

// The codec's bytes for one sample of a tile, measured with OpenJPEG 2.5.
constexpr std::uint64_t kCodecBytesPerSample = 10;

}  // namespace

// Quality 50 gives 2 and quality 25 gives 4. Quality 100 gives exactly 1, which start() takes as
// lossless.
float jpxCompressionRatio(std::int32_t quality) {
    const std::int32_t q = std::clamp(quality, 1, 100);
    return 100.0f / static_cast<float>(q);
}

JpxTiling jpxTiling(std::int32_t width, std::int32_t height, std::int32_t components) {
    if (width <= 0 || height <= 0) return {};
    const std::uint64_t rowBytes = std::uint64_t(width) * static_cast<std::uint64_t>(std::max(components, 1));
    // Whole code blocks of rows, as many as the band may hold.
    const std::uint64_t bandRows = kMostJpxBandBytes / rowBytes / kLeastJpxTileHeight * kLeastJpxTileHeight;
    // When a single row is so wide that the division above gives 0, the clamp still grants the
    // least tile height, and the band then exceeds its usual limit.
    const auto most = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(bandRows, kLeastJpxTileHeight, kJpxTileSide));
    return {equalPart(width, kJpxTileSide), equalPart(height, most)};
}

std::uint64_t jpxWorkingBytes(std::int32_t width, std::int32_t components) {
    // The tallest tiling of that width: the band of an image at least as high.
    const JpxTiling tiling = jpxTiling(width, kJpxTileSide, components);
    // Counts the full-width band at one byte a sample, plus the codec's memory for a single tile,
    // since tiles are coded one after another.
    const std::uint64_t samples = static_cast<std::uint64_t>(std::max(components, 1)) * std::uint64_t(tiling.tileHeight);
    return samples * std::uint64_t(width) + samples * std::uint64_t(tiling.tileWidth) * kCodecBytesPerSample;
}

struct JpxCoder::Codec {
    explicit Codec(RewritableSink& sink) : file{sink} {}
    // start() can fail between any two of the creations, so each pointer may still be null.
    ~Codec() {
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
        if (image) opj_image_destroy(image);
    }
    // The stream keeps this member's address as its user data, so the Codec must stay in one place
    // while the stream exists.
    SinkFile file;
    opj_image_t* image = nullptr;  // the description only: the samples go tile by tile
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
};

JpxCoder::JpxCoder(RewritableSink& sink, const JpxParams& params) : sink_(sink), params_(params) {
    // Any count other than 1 is treated as 3, and write() then reads rows of width x 3 bytes.
    params_.components = params_.components == 1 ? 1 : 3;
}

// Defined here because Codec is a complete type only in this file.
JpxCoder::~JpxCoder() = default;

// Destroys the codec, so callers must return at once: references into it, such as `c` in start(),
// are dead afterwards.
void JpxCoder::fail() {
    failed_ = true;
    if (error_.empty()) error_ = "JPEG 2000 coding failed";
    codec_.reset();
    band_ = {};
}

void JpxCoder::start() {
    failed_ = false;
    error_.clear();
    rowsWritten_ = bandTop_ = 0;
    codec_ = std::make_unique<Codec>(sink_);
    if (params_.width <= 0 || params_.height <= 0) {
        error_ = "the image has no pixels";
        return fail();
    }
    const std::int32_t components = params_.components;
    tiling_ = jpxTiling(params_.width, params_.height, components);

    opj_image_cmptparm_t parts[3]{};
    for (auto& part : parts) {
        part.dx = part.dy = 1;
        part.w = static_cast<OPJ_UINT32>(params_.width);
        part.h = static_cast<OPJ_UINT32>(params_.height);
        part.prec = 8;
        part.sgnd = 0;
    }
    Codec& c = *codec_;
    c.image = opj_image_tile_create(static_cast<OPJ_UINT32>(components), parts,
                                    components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!c.image) return fail();
    // Creating the image describes only its components; the extent of the whole picture has to be
    // set separately.
    c.image->x1 = static_cast<OPJ_UINT32>(params_.width);
    c.image->y1 = static_cast<OPJ_UINT32>(params_.height);

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = static_cast<int>(resolutionsFor(tiling_.tileWidth, tiling_.tileHeight));
    const float ratio = jpxCompressionRatio(params_.quality);
    // Below quality 100 the lossy transform is used with a target ratio, about 1.33 for quality
    // 75. At 100 the reversible transform and a rate of 0 keep every sample.
    parameters.irreversible = ratio > 1.0f ? 1 : 0;
    parameters.tcp_rates[0] = ratio > 1.0f ? ratio : 0.0f;  // 0: lossless
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = parameters.cp_ty0 = 0;
    // The tile grid must agree with the layout of band_, as codeBand() passes one buffer for each
    // tile of this grid.
    parameters.cp_tdx = tiling_.tileWidth;
    parameters.cp_tdy = tiling_.tileHeight;

    c.codec = opj_create_compress(OPJ_CODEC_JP2);
    if (!c.codec) return fail();
    // Set before the encoder is configured, so that a refusal of the parameters already leaves its
    // message in error_.
    opj_set_error_handler(c.codec, keepMessage, &error_);
    opj_set_warning_handler(c.codec, ignoreMessage, nullptr);
    opj_set_info_handler(c.codec, ignoreMessage, nullptr);
    if (!opj_setup_encoder(c.codec, &parameters, c.image)) return fail();
    c.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (!c.stream) return fail();
    // No free function is given, because the Codec owns the SinkFile.
    opj_stream_set_user_data(c.stream, &c.file, nullptr);
    opj_stream_set_write_function(c.stream, writeBytes);
    opj_stream_set_skip_function(c.stream, skipBytes);
    opj_stream_set_seek_function(c.stream, seekTo);
    if (!opj_start_compress(c.codec, c.image, c.stream)) return fail();

    // An image lower than one tile gets a band of just its own height.
    bandRows_ = std::min(tiling_.tileHeight, params_.height);
    band_.assign(static_cast<std::size_t>(params_.width) * static_cast<std::size_t>(bandRows_) *
                     static_cast<std::size_t>(components),
                 0);
}

void JpxCoder::write(const std::uint8_t* row, std::size_t n) {
    if (failed_ || !codec_ || rowsWritten_ >= params_.height) return;
    const std::size_t width = static_cast<std::size_t>(params_.width);
    const std::size_t components = static_cast<std::size_t>(params_.components);
    if (n < width * components) {
        // Assigning afresh clears whatever an earlier short row left behind.
        shortRow_.assign(width * components, 0);
        std::memcpy(shortRow_.data(), row, n);
        row = shortRow_.data();
    }
    const std::size_t rows = static_cast<std::size_t>(bandRows_);
    const std::size_t y = static_cast<std::size_t>(rowsWritten_ - bandTop_);
    const std::size_t tileWidth = static_cast<std::size_t>(tiling_.tileWidth);
    for (std::size_t x0 = 0; x0 < width; x0 += tileWidth) {
        const std::size_t columns = std::min(tileWidth, width - x0);
        // Tiles lie one after another, and those to the left are all of full width. With 100 rows,
        // 3 components and tiles 500 wide, the second starts at 500 x 100 x 3 = 150000.
        std::uint8_t* tile = band_.data() + x0 * rows * components;
        for (std::size_t c = 0; c < components; ++c) {
            // OpenJPEG wants a tile's components as separate planes, while the row interleaves
            // them. In a tile 500 wide with 100 rows, row 2 of component 1 starts at (100 + 2) x
            // 500 = 51000.
            std::uint8_t* out = tile + (c * rows + y) * columns;
            const std::uint8_t* in = row + x0 * components + c;
            for (std::size_t x = 0; x < columns; ++x) out[x] = in[x * components];
        }
    }
    ++rowsWritten_;
    // The band is coded as soon as its last row arrives, which also moves bandTop_ and bandRows_
    // on to the next band.
    if (rowsWritten_ == bandTop_ + bandRows_) codeBand();
}

void JpxCoder::codeBand() {
    const std::size_t width = static_cast<std::size_t>(params_.width);
    const std::size_t rows = static_cast<std::size_t>(bandRows_);
    const std::size_t components = static_cast<std::size_t>(params_.components);
    const std::size_t tileWidth = static_cast<std::size_t>(tiling_.tileWidth);
    const std::size_t across = (width + tileWidth - 1) / tileWidth;
    // Tiles are numbered row by row. With 3 tiles across and two bands done, this band holds tiles
    // 6, 7 and 8.
    auto index = static_cast<OPJ_UINT32>(static_cast<std::size_t>(bandTop_ / tiling_.tileHeight) * across);
    for (std::size_t x0 = 0; x0 < width; x0 += tileWidth, ++index) {
        // OpenJPEG refuses a tile whose byte count differs from its own reckoning, so the narrower
        // last column needs its exact size.
        const std::size_t size = std::min(tileWidth, width - x0) * rows * components;
        if (!opj_write_tile(codec_->codec, index, band_.data() + x0 * rows * components, static_cast<OPJ_UINT32>(size),
                            codec_->stream))
            return fail();
    }
    bandTop_ += bandRows_;
    // The last band may be lower, and after it this becomes 0: height 1000 with tiles of 334 gives
    // 334, 334, 332, 0. The buffer needs no clearing, since each band's rows are all written
    // before it is coded.
    bandRows_ = std::min(tiling_.tileHeight, params_.height - bandTop_);
}

void JpxCoder::finish() {
    if (!failed_ && codec_) {
        // Missing rows are filled with zeros through write(), so the last band is coded on the
        // normal path before the file is closed. Each call either adds a row or fails, and both
        // lead to the loop's end.
        const std::vector<std::uint8_t> blank(static_cast<std::size_t>(params_.width) *
                                                  static_cast<std::size_t>(params_.components),
                                              0);
        while (!failed_ && rowsWritten_ < params_.height) write(blank.data(), blank.size());
        if (!failed_ && !opj_end_compress(codec_->codec, codec_->stream)) fail();
    }
    // With the codec gone, a second finish() or a late write() does nothing, while failed_ and
    // error_ keep their values for the caller.
    codec_.reset();
    band_ = {};
    shortRow_ = {};
}

}  // namespace korvi
