// What coding JPEG 2000 in tiles costs: the engine's tiled coder against the
// whole image as one tile (as the engine coded it before), on the same pixels
// at the same qualities, each decoded by OpenJPEG and compared with the
// source. For bench/image_bench.sh.
//
//   bench_jpx_tiles WIDTH HEIGHT QUALITY...
#include "bench/bench_pixels.h"
#include "bench/whole_jpx_image.h"
#include "engine/image/jpx_coder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Keeps the coder's output in memory, so that psnr can decode it and its size can be printed.
// Offsets given to rewrite count from the first byte written, and the range must already have been
// written, since rewrite does not grow the data.
struct Sink final : korvi::RewritableSink {
    void rawWrite(const void* bytes, std::size_t n) override {
        const auto* p = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), p, p + n);
    }
    void rewrite(std::uint64_t offset, const void* bytes, std::size_t n) override {
        std::memcpy(data.data() + offset, bytes, n);
    }
    Bytes data;
};

// An OpenJPEG stream over bytes in memory, for writing and for reading.
struct Memory {
    // Borrowed, not owned: the vector must outlive the stream.
    Bytes* bytes;
    // One position shared by reading, writing, skipping and seeking.
    std::size_t at = 0;
};
// Returns what is left when less than n remains, then -1, which OpenJPEG takes as the end. With 10
// bytes and the position at 8, a request for 4 yields 2, and the next one -1. The subtraction
// relies on the position never passing the size.
OPJ_SIZE_T readMemory(void* out, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    const std::size_t k = std::min<std::size_t>(n, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, k);
    m->at += k;
    return k ? k : static_cast<OPJ_SIZE_T>(-1);
}
// Overwrites in place after a seek back and grows only past the end: at position 96 of 100 bytes,
// writing 8 makes the size 104.
OPJ_SIZE_T writeMemory(void* in, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (m->at + n > m->bytes->size()) m->bytes->resize(m->at + n);
    std::memcpy(m->bytes->data() + m->at, in, n);
    m->at += n;
    return n;
}
OPJ_OFF_T skipMemory(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    // Added as signed numbers, so that a negative n moves back.
    m->at = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(m->at) + n);
    // Growing with zeros keeps the position within the size, as readMemory needs.
    if (m->at > m->bytes->size()) m->bytes->resize(m->at);
    return n;
}
OPJ_BOOL seekMemory(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<Memory*>(user);
    m->at = static_cast<std::size_t>(n);
    if (m->at > m->bytes->size()) m->bytes->resize(m->at);
    return OPJ_TRUE;
}
// The null argument means that no free function is set, so destroying the stream leaves m alone.
// The stream keeps a pointer to m, which must therefore outlive it.
opj_stream_t* memoryStream(Memory& m, bool input) {
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    opj_stream_set_user_data(s, &m, nullptr);
    if (input) {
        // OpenJPEG cannot learn the length from the callbacks, and it uses it to tell how many
        // bytes are left to read.
        opj_stream_set_user_data_length(s, m.bytes->size());
        opj_stream_set_read_function(s, readMemory);
    } else {
        opj_stream_set_write_function(s, writeMemory);
    }
    opj_stream_set_skip_function(s, skipMemory);
    opj_stream_set_seek_function(s, seekMemory);
    return s;
}

// The whole image as one tile, with the parameters the engine used for it.
Bytes oneTile(const Bytes& pixels, int width, int height, int quality) {
    opj_image_t* image = bench::wholeJpxImage(width, height);
    if (!image) return {};
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < samples; ++i) image->comps[c].data[i] = pixels[3 * i + static_cast<std::size_t>(c)];
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    int levels = 1;
    // Adds a resolution for each halving while the shorter side is at least 64, up to 6. A side of
    // 1000 goes 500, 250, 125, 62 and gives 5; below 64 there is just 1.
    for (int side = std::min(width, height); side >= 64 && levels < 6; side /= 2) ++levels;
    parameters.numresolution = levels;
    const float ratio = korvi::jpxCompressionRatio(quality);
    // A ratio of 1 or less selects lossless coding: the reversible transform, with a rate of 0 for
    // no size limit.
    parameters.irreversible = ratio > 1.0f ? 1 : 0;
    parameters.tcp_rates[0] = ratio > 1.0f ? ratio : 0.0f;
    Bytes file;
    Memory memory{&file};
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &parameters, image);
    opj_stream_t* stream = memoryStream(memory, false);
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // An empty result marks a failure, which psnr then reports as 0.
    return ok ? file : Bytes{};
}

// Hands the rows over from top to bottom between start and finish, and asks for failure only after
// finish, so that errors in the closing step count too. As in oneTile, failure gives empty bytes.
Bytes tiled(const Bytes& pixels, int width, int height, int quality) {
    Sink sink;
    korvi::JpxCoder coder(sink, {width, height, 3, quality});
    coder.start();
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) coder.write(pixels.data() + static_cast<std::size_t>(y) * row, row);
    coder.finish();
    return coder.failed() ? Bytes{} : sink.data;
}

// PSNR of the decoded file against the source, in dB; 0 when it does not decode.
double psnr(Bytes& file, const Bytes& pixels, int width, int height) {
    Memory memory{&file};
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    opj_stream_t* stream = memoryStream(memory, true);
    opj_image_t* image = nullptr;
    double result = 0;
    // The size checks come last, once the image is decoded, and guard the loop below, which
    // indexes the planes by the caller's width and height.
    if (opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
        opj_end_decompress(codec, stream) && image->numcomps == 3 &&
        image->comps[0].w == static_cast<OPJ_UINT32>(width) && image->comps[0].h == static_cast<OPJ_UINT32>(height)) {
        double squares = 0;
        const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < samples; ++i) {
                // Both operands are ints by now, so the difference can be negative.
                const double d = image->comps[c].data[i] - pixels[3 * i + static_cast<std::size_t>(c)];
                squares += d * d;
            }
        // This is 10 log10(255² / mean squared error) over all three components: if every sample
        // is off by 1, it gives 48.13 dB. Identical pixels would divide by zero, so they get a
        // fixed 99, which also stays clear of the 0 for failure.
        result = squares > 0 ? 10 * std::log10(255.0 * 255.0 * 3.0 * double(samples) / squares) : 99.0;
    }
    // Still null when the header could not be read.
    if (image) opj_image_destroy(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT QUALITY...\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) return 2;
    Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        bench::makeRow(y, width, row);
        std::copy(row.begin(), row.end(), pixels.begin() + static_cast<long>(static_cast<std::size_t>(y) * row.size()));
    }
    // Used for the heading alone; tiled does not pass it to the coder.
    const korvi::JpxTiling tiling = korvi::jpxTiling(width, height, 3);
    std::printf("JPEG 2000 of %d x %d in tiles of %d x %d against one tile:\n", width, height, tiling.tileWidth,
                tiling.tileHeight);
    std::printf("%-8s %14s %10s %14s %10s\n", "quality", "tiles_bytes", "tiles_dB", "one_tile_bytes", "one_dB");
    int status = 0;
    for (int k = 3; k < argc; ++k) {
        const int quality = std::atoi(argv[k]);
        Bytes inTiles = tiled(pixels, width, height, quality), whole = oneTile(pixels, width, height, quality);
        const double a = psnr(inTiles, pixels, width, height), b = psnr(whole, pixels, width, height);
        // A failed coding or decoding sets the exit status, but its line is still printed and the
        // remaining qualities still run.
        if (a == 0 || b == 0) status = 1;
        std::printf("%-8d %14zu %10.2f %14zu %10.2f\n", quality, inTiles.size(), a, whole.size(), b);
    }
    return status;
}
