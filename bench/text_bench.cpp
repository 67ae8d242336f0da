// Text benchmark. Two figures:
//  1. Writing 1000 pages of 50 lines of text (two fonts, one of them an
//     embedded subset) through the engine's exports, against the deflate
//     floor: the time zlib alone takes to compress the same content bytes.
//     Goal: within 1.5 times the floor.
//  2. Subsetting the largest CJK TrueType font installed to 500 glyphs
//     (reading its tables from memory and rebuilding the program).
//     Goal: well under 100 ms.
#include "cli/glyph_layout.h"
#include "engine/api/korvicore.h"
#include "engine/text/font_program.h"
#include "engine/text/sfnt.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The content streams of the file, inflated: every stream that follows a
// page's content (the objects between "stream" and "endstream" that begin
// with "q" or "BT" once inflated).
std::string contentBytes(const std::string& file) {
    std::string all;
    std::size_t at = 0;
    while ((at = file.find("stream\r\n", at)) != std::string::npos) {
        const std::size_t start = at + 8;
        const std::size_t end = file.find("\r\nendstream", start);
        if (end == std::string::npos) break;
        std::string out(1 << 20, '\0');
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + start));
        z.avail_in = static_cast<uInt>(end - start);
        std::string data;
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            data.append(out.data(), out.size() - z.avail_out);
        } while (rc == Z_OK);
        inflateEnd(&z);
        if (rc == Z_STREAM_END && (data.rfind("q", 0) == 0 || data.rfind("BT", 0) == 0)) all += data;
        at = end + 11;  // past "\r\nendstream"
    }
    return all;
}

void setText(KORVI_WCHAR* dest, std::size_t capacity, const std::string& ascii) {
    std::size_t n = 0;
    for (; n < ascii.size() && n + 1 < capacity; ++n) dest[n] = static_cast<KORVI_WCHAR>(ascii[n]);
    dest[n] = 0;
}

int textPages(const std::string& path) {
    glyphs::Face sans(glyphs::fontFileFor("Liberation Sans"));
    glyphs::Face serif(glyphs::fontFileFor("Liberation Serif"));
    if (!sans.ok() || !serif.ok()) {
        std::fprintf(stderr, "text_bench: Liberation Sans and Serif are needed (scripts/setup.sh)\n");
        return 1;
    }
    FontRequest sansRequest = glyphs::requestFor(sans, u"Liberation Sans", 0, false);
    FontRequest serifRequest = glyphs::requestFor(serif, u"Liberation Serif", 0, false);
    const std::u16string words[] = {u"The quick brown fox jumps over the lazy dog, again and again.",
                                    u"Pack my box with five dozen liquor jugs; 0123456789 (and more)."};
    // The runs are laid out once: the driver's work is not what is measured.
    std::vector<std::vector<GlyphPlacement>> lines;
    for (int k = 0; k < 50; ++k) lines.push_back(glyphs::layOut(k % 2 ? serif : sans, words[k % 2], 40, 40 + 15 * k, 10, k % 5 * 0.01));
    const TextTransform t = glyphs::scaled(10);

    DocInfoBlock info{};
    setText(info.writePath, std::size(info.writePath), path);
    const auto start = Clock::now();
    KORVI_HANDLE h = InitializePDFFile(&info, 1, 4, 0, 0, 0, "", "", nullptr, 0);
    if (!h) return 1;
    for (int page = 0; page < 1000; ++page) {
        BeginNewPage(h, 595, 842);
        for (int k = 0; k < 50; ++k) {
            std::vector<GlyphPlacement> run = lines[k];
            DrawSave(h);
            if (k % 2) GInterpret(h, &serifRequest, 0, 0, 100);
            else GInterpret(h, &sansRequest, 1, 1, 100);
            TransferEx(h, &t, run.data(), static_cast<int32_t>(run.size()), 0);
            EndRepaint(h);
        }
        FinalizeEx(h);
    }
    if (!FreePaintHandlerEx(h)) return 1;
    const double written = millisecondsSince(start);

    const std::string content = contentBytes(readAll(path));
    std::vector<Bytef> packed(compressBound(content.size()));
    uLongf packedSize = packed.size();
    const auto floorStart = Clock::now();
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(content.data()), content.size(),
              Z_DEFAULT_COMPRESSION);
    const double floor = millisecondsSince(floorStart);
    std::printf("text pages: 1000 pages x 50 lines, %zu content bytes: written in %.1f ms, deflate floor %.1f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                content.size(), written, floor, written / floor);
    return 0;
}

int cjkSubset() {
    const std::string file = glyphs::fontFileFor("WenQuanYi Micro Hei");
    const std::string bytes = readAll(file);
    if (bytes.empty()) {
        std::fprintf(stderr, "text_bench: WenQuanYi Micro Hei is needed (scripts/setup.sh)\n");
        return 1;
    }
    const korvi::sfnt::Bytes font(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::vector<std::uint16_t> used;
    for (int k = 0; k < 500; ++k) used.push_back(static_cast<std::uint16_t>(1000 + 37 * k));
    const auto start = Clock::now();
    const auto program = korvi::buildTrueTypeProgram(
        [&](std::uint32_t tag) -> std::optional<korvi::ByteVector> {
            const auto table = korvi::sfnt::tableBytes(font, 1, tag);
            if (!table) return std::nullopt;
            return korvi::ByteVector(table->begin(), table->end());
        },
        {true, true, used});
    const double took = millisecondsSince(start);
    std::printf("CJK subset: %s (%.1f MB) to 500 glyphs: %.1f ms, program %zu bytes, subset %s (goal well under "
                "100 ms)\n",
                file.c_str(), bytes.size() / 1048576.0, took, program.bytes.size(), program.subset ? "yes" : "no");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "text_bench.pdf";
    if (textPages(path) != 0) return 1;
    return cjkSubset();
}
