// One 24-bit image written by the engine, or coded by the bare codec alone,
// for bench/image_bench.sh, which times both and reads their peak memory.
//
//   bench_image engine FILTER WIDTH HEIGHT OUT.pdf [PAGES]
//   bench_image bare   FILTER WIDTH HEIGHT OUT.bin
// FILTER: flate, jpeg or jpx (quality 75). PAGES > 1 draws the image once
// per page.
#include "bench/bench_pixels.h"
#include "bench/whole_jpx_image.h"
#include "engine/api/drawing_calls.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}
#include <openjpeg.h>

namespace api = korvi::api;

namespace {

// Both sides code at this one quality, so their times and sizes can be compared. The JPEG paths
// use it as a quality value, while bareJpx turns it into a compression ratio.
constexpr int kQuality = 75;

using bench::makeRow;

// A name that is neither jpeg nor jpx falls to 1, just as main falls back to bareFlate.
int compressionOf(const std::string& filter) { return filter == "jpeg" ? 2 : filter == "jpx" ? 3 : 1; }

// Sends the image row by row through one reused buffer, so the caller's share of the measured
// memory stays at a single row. With more than one page, the same rows are generated and sent
// again for each.
int runEngine(const std::string& filter, int width, int height, const char* out, int pages) {
    DocInfoBlock info{};
    // Stops one element short of the array, so the zero from the initialiser still ends the path.
    for (std::size_t i = 0; out[i] && i + 1 < std::size(info.writePath); ++i) info.writePath[i] = static_cast<KORVI_WCHAR>(out[i]);
    KORVI_HANDLE h = api::openDocument(&info, 1, 5, 0, 0, 0, "", "", nullptr, 0);
    if (!h) return 1;
    ImageRequest request{};
    request.sourceWidth = request.targetWidth = width;
    request.sourceHeight = request.targetHeight = height;
    request.bitsPerPixel = 24;
    ImageClassSettings settings{};
    settings.compression = static_cast<std::uint8_t>(compressionOf(filter));
    settings.quality = kQuality;
    // makeRow writes by index and does not resize, so the buffer must already hold three bytes a
    // pixel.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int page = 0; page < pages; ++page) {
        api::beginPage(h, 600, 450);
        api::beginImage(h, &request, &settings, &settings, &settings);
        for (int y = 0; y < height; ++y) {
            makeRow(y, width, row);
            api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
        }
        const ImagePlacement place{600, 0, 0, 450, 0, 450};
        api::placeImage(h, &place);
        api::endPage(h);
    }
    return api::finishDocument(h) ? 0 : 1;
}

// Runs one pass more than there are rows: with height 2, passes 0 and 1 feed pixels and pass 2
// feeds nothing but asks zlib to finish the stream.
int bareFlate(int width, int height, FILE* out) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return 1;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3), coded(1 << 16);
    for (int y = 0; y <= height; ++y) {
        if (y < height) makeRow(y, width, row);
        z.next_in = row.data();
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        // A full output buffer may mean more is pending, so deflate is called again until it
        // leaves room.
        do {
            z.next_out = coded.data();
            z.avail_out = static_cast<uInt>(coded.size());
            const int rc = deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            // Z_BUF_ERROR is no failure here: when the last call filled the buffer exactly, the
            // extra call finds nothing to do and reports it.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                deflateEnd(&z);
                return 1;
            }
            fwrite(coded.data(), 1, coded.size() - z.avail_out, out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return 0;
}

int bareJpeg(int width, int height, FILE* out) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so the function itself has
    // only success to return.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space set first, and resets the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        makeRow(y, width, row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return 0;
}

// Unlike the row-wise coders, this one holds the whole image before coding, with a 32-bit integer
// for each sample: 4000 x 3000 pixels take 144 MB.
int bareJpx(int width, int height, const char* path) {
    opj_image_t* image = bench::wholeJpxImage(width, height);
    if (!image) return 1;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        makeRow(y, width, row);
        // Splits interleaved RGB into planes: at width 100, the green of pixel (2, 1) moves from
        // row[7] to comps[1].data[102].
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < width; ++x) image->comps[c].data[static_cast<std::size_t>(y) * width + x] = row[3 * x + c];
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 1;
    // OpenJPEG takes a compression ratio here, not a quality: 100 / 75 asks for about 1.33 to 1.
    parameters.tcp_rates[0] = 100.0f / kQuality;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &parameters, image);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path, OPJ_FALSE);
    // The three steps must run in this order, and the first failure skips the rest. The clean-up
    // below runs either way, and destroying the stream closes the file.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s engine|bare flate|jpeg|jpx WIDTH HEIGHT OUT [PAGES]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], filter = argv[2];
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (mode == "engine") return runEngine(filter, width, height, argv[5], argc > 6 ? std::atoi(argv[6]) : 1);
    // Branches off before the fopen below because bareJpx hands the path to OpenJPEG, which opens
    // the file itself.
    if (filter == "jpx") return bareJpx(width, height, argv[5]);
    FILE* out = std::fopen(argv[5], "wb");
    if (!out) return 1;
    const int result = filter == "jpeg" ? bareJpeg(width, height, out) : bareFlate(width, height, out);
    std::fclose(out);
    return result;
}
