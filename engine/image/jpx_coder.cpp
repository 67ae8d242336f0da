/*
 * Collects an image's interleaved 8-bit rows into OpenJPEG's per-component planes and codes them
 * as one JP2 file at the end. The calls run start, write for each row, then finish: start
 * allocates the planes, write fills them from the top, and finish calls encode and hands the bytes
 * to the sink in one piece. Unusable dimensions or a failed allocation leave no planes; write then
 * does nothing and the failure shows only in finish. OpenJPEG reaches the output vector and the
 * error text through the callbacks below.
 */
#include "engine/image/jpx_coder.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace korvi {

namespace {

// The coded file is assembled in memory: writing a JP2 file seeks back to
// fill in box lengths.
struct MemoryFile {
    std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;
};

// Overwrites at the current position and grows the vector only for what passes its end: 4 bytes at
// position 10 of a 12-byte file replace two bytes and make it 14 long.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (file->position + n > file->bytes.size()) file->bytes.resize(file->position + n);
    std::memcpy(file->bytes.data() + file->position, buffer, n);
    file->position += n;
    return n;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T n, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // A backward skip may reach the start of the file but not pass it, as the unsigned position
    // would wrap to a huge value.
    if (n < 0 && static_cast<std::size_t>(-n) > file->position) return -1;
    file->position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(file->position) + n);
    if (file->position > file->bytes.size()) file->bytes.resize(file->position);
    return n;
}

OPJ_BOOL seekTo(OPJ_OFF_T n, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (n < 0) return OPJ_FALSE;
    file->position = static_cast<std::size_t>(n);
    // Moving past the end extends the file with zero bytes, so the position never lies beyond the
    // vector.
    if (file->position > file->bytes.size()) file->bytes.resize(file->position);
    return OPJ_TRUE;
}

void keepMessage(const char* message, void* user) {
    auto* error = static_cast<std::string*>(user);
    // Only the first error is kept; encode registers this with error_, which start has cleared.
    if (error->empty() && message) error->assign(message);
}

void ignoreMessage(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};

// Resolution levels the image is large enough for (each halves the size).
OPJ_UINT32 resolutionsFor(std::int32_t width, std::int32_t height) {
    OPJ_UINT32 levels = 1;
    // The shorter side decides: 63 gives 1 level, 100 gives 2 (100, then 50 stops), 2048 reaches
    // the cap of 6.
    for (std::int32_t side = std::min(width, height); side >= 64 && levels < 6; side /= 2) ++levels;
    return levels;
}

}  // namespace

float jpxCompressionRatio(std::int32_t quality) {
    const std::int32_t q = std::clamp(quality, 1, 100);
    return 100.0f / static_cast<float>(q);
}

// Owns the OpenJPEG image and, through it, the sample planes. It is defined here so that the
// header needs no OpenJPEG types, which is also why the coder's destructor is defaulted in this
// file.
struct JpxCoder::Image {
    opj_image_t* image = nullptr;
    ~Image() {
        if (image) opj_image_destroy(image);
    }
};

JpxCoder::JpxCoder(ByteSink& sink, const JpxParams& params) : sink_(sink), params_(params) {}

JpxCoder::~JpxCoder() = default;

void JpxCoder::start() {
    failed_ = false;
    error_.clear();
    rowsWritten_ = 0;
    image_ = std::make_unique<Image>();
    // Any count but 1 becomes 3, and the result is stored back because write and heldRow use it as
    // the distance between pixels.
    const std::int32_t components = params_.components == 1 ? 1 : 3;
    params_.components = components;
    if (params_.width <= 0 || params_.height <= 0) return;  // refused when coding
    opj_image_cmptparm_t parts[3]{};
    for (auto& part : parts) {
        part.dx = part.dy = 1;
        part.w = static_cast<OPJ_UINT32>(params_.width);
        part.h = static_cast<OPJ_UINT32>(params_.height);
        part.prec = 8;
        part.sgnd = 0;
    }
    image_->image = opj_image_create(static_cast<OPJ_UINT32>(components), parts,
                                     components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (image_->image) {
        // opj_image_create sizes the planes but leaves the image's extent at zero; the encoder
        // takes the picture area from x1 and y1.
        image_->image->x1 = static_cast<OPJ_UINT32>(params_.width);
        image_->image->y1 = static_cast<OPJ_UINT32>(params_.height);
    }
}

void JpxCoder::write(const std::uint8_t* row, std::size_t n) {
    if (!image_ || !image_->image || rowsWritten_ >= params_.height) return;
    const std::size_t width = static_cast<std::size_t>(params_.width);
    const std::size_t components = static_cast<std::size_t>(params_.components);
    const std::size_t offset = static_cast<std::size_t>(rowsWritten_) * width;
    for (std::size_t c = 0; c < components; ++c) {
        OPJ_INT32* samples = image_->image->comps[c].data + offset;
        for (std::size_t x = 0; x < width; ++x) {
            // Splits pixels into planes: with three components, the green sample (c = 1) of pixel
            // x = 2 is byte 7 of the row.
            const std::size_t i = x * components + c;
            samples[x] = i < n ? row[i] : 0;
        }
    }
    ++rowsWritten_;
}

bool JpxCoder::encode(std::vector<std::uint8_t>& file) {
    if (!image_ || !image_->image) {
        error_ = "the image has no pixels";
        return false;
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // Has the encoder allocate its single quality layer by the rate in tcp_rates.
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = static_cast<int>(resolutionsFor(params_.width, params_.height));
    const float ratio = jpxCompressionRatio(params_.quality);
    // Quality 75 gives a ratio of about 1.33 and the lossy wavelet; quality 100 gives exactly 1,
    // so the reversible wavelet is used with no rate limit.
    parameters.irreversible = ratio > 1.0f ? 1 : 0;
    parameters.tcp_rates[0] = ratio > 1.0f ? ratio : 0.0f;  // 0: lossless

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec) return false;
    opj_set_error_handler(codec.get(), keepMessage, &error_);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, image_->image)) return false;

    // Declared before the stream, which holds a pointer to it, so it is destroyed after the
    // stream. The null free function below leaves ownership here.
    MemoryFile memory{file};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) return false;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    // The three steps must run in this order, and each runs only if the one before succeeded; a
    // file left partial by a failure is dropped by finish.
    return opj_start_compress(codec.get(), image_->image, stream.get()) &&
           opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
}

void JpxCoder::finish() {
    std::vector<std::uint8_t> file;
    if (encode(file) && !file.empty()) {
        sink_.rawWrite(file.data(), file.size());
        // The planes are no longer needed once the file is delivered; later writes are ignored.
        image_.reset();
        return;
    }
    failed_ = true;
    if (error_.empty()) error_ = "JPEG 2000 coding failed";
}

std::vector<std::uint8_t> JpxCoder::heldRow(std::int32_t y) const {
    const std::size_t width = static_cast<std::size_t>(std::max(params_.width, 0));
    const std::size_t components = static_cast<std::size_t>(params_.components);
    std::vector<std::uint8_t> row(width * components, 0);
    // A row outside the image, or one asked for after the planes were released, comes back as
    // zeros at full length.
    if (!image_ || !image_->image || y < 0 || y >= params_.height) return row;
    const std::size_t offset = static_cast<std::size_t>(y) * width;
    for (std::size_t c = 0; c < components; ++c)
        for (std::size_t x = 0; x < width; ++x)
            row[x * components + c] = static_cast<std::uint8_t>(image_->image->comps[c].data[offset + x]);
    return row;
}

}  // namespace korvi
