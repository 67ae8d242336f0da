// Colour conversion speed in the CMYK mode: a 3000 x 2000 24-bit image
// converted by the colour manager (whole, and row by row as the image code
// does it) against LittleCMS's own cmsDoTransform on the same buffer with
// the same profiles (goal: within 1.2 times), and fill colours per second
// (goal: 100,000 at least), repeated and all different.
//
// Usage: colour_bench [RUNS]   (the colour folder is a scratch one, seeded)
#include "engine/color/color_manager.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/file_sink.h"
#include "engine/pdf/output_stream.h"

#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Accepts every write and reports success, so the fill timings below include no disk work.
struct NullFile final : korvi::FileSink {
    bool write(const void*, std::uint32_t) override { return true; }
};

// Calls work() runs times and keeps the shortest time, the run least disturbed by the machine. It
// needs runs of at least 1, or the starting 1e9 comes back as the result.
template <typename Work>
double bestSeconds(int runs, Work work) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, which max then lifts to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char folder[] = "/tmp/colour-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // Set before the colour manager is built: the profiles opened further down are looked for
    // under this new, empty folder.
    setenv("VELMOPDF_HOME", folder, 1);
    unsetenv("VELMOPDF_SCREEN_PROFILE");

    NullFile file;
    korvi::OutputStream stream(file, 0);
    korvi::DocumentWriter writer(stream, u"bench.pdf", nullptr, false);
    const korvi::ColorManager colour(writer, {3, 0, "", "Artifex CMYK SWOP Profile"});
    if (!colour.converting()) {
        std::fprintf(stderr, "colour_bench: the seeded SWOP profile is missing\n");
        return 1;
    }

    constexpr int kWidth = 3000, kHeight = 2000;
    constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
    std::vector<std::uint8_t> rgb(kPixels * 3), cmyk(kPixels * 4);
    // A fixed multiplicative pattern: the bytes vary from pixel to pixel but are the same in each
    // run, e.g. 0, 187, 119 for i = 0, 1, 2.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);

    const std::string base = std::string(folder) + "/color/";
    cmsHPROFILE in = cmsOpenProfileFromFile((base + "sRGB.icc").c_str(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile((base + "SWOP_Coated.icc").c_str(), "r");
    cmsHTRANSFORM bare = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);

    const double lcms = bestSeconds(runs, [&] { cmsDoTransform(bare, rgb.data(), cmyk.data(), kPixels); });
    const double whole = bestSeconds(runs, [&] { colour.convertPixels(rgb.data(), cmyk.data(), kPixels); });
    // Four bytes a pixel although RGB fills only three: convertRow is given one buffer for both
    // input and output. The copy into it is part of the measured time.
    std::vector<std::uint8_t> row(kWidth * 4);
    const double rows = bestSeconds(runs, [&] {
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(rgb.data() + std::size_t(y) * kWidth * 3, kWidth * 3, row.data());
            colour.convertRow(row.data(), kWidth);
        }
    });
    std::printf("image 3000x2000 RGB -> CMYK: cmsDoTransform %.3f s, colour manager %.3f s (%.2fx), row by row %.3f s (%.2fx); goal 1.20x\n",
                lcms, whole, whole / lcms, rows, rows / lcms);

    constexpr int kFills = 200000;
    const double repeated = bestSeconds(runs, [&] {
        // The largest value, 63 * 0x030507 = 0xBE3CB9, still fits in 24 bits.
        for (int i = 0; i < kFills; ++i) colour.writeFill(stream, std::uint32_t(i % 64) * 0x030507);
    });
    // One pass only, since a second would bring the same colours again. A step of 83 keeps all
    // 200,000 distinct within 24 bits: the last is 199999 * 83 + 257 = 16,600,174, below
    // 16,777,216.
    const double distinct = bestSeconds(1, [&] {
        for (int i = 0; i < kFills; ++i) colour.writeFill(stream, std::uint32_t(i) * 83 + 0x101);
    });
    std::printf("fill colours: %.0f per second repeated (64 colours), %.0f per second all different; goal 100000\n",
                kFills / repeated, kFills / distinct);

    cmsDeleteTransform(bare);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    std::system((std::string("rm -rf ") + folder).c_str());
    return 0;
}
