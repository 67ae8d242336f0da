// Text benchmark. Two figures:
//  1. Writing 1000 pages of 50 lines of text (two fonts, one of them an
//     embedded subset) through the engine's exports, against the deflate
//     floor: the time zlib alone takes to compress the same content bytes at
//     the same (default) level. Goal: within 1.5 times the floor.
//     The floor holds only the pages' content streams, inflated back out of
//     the file the engine wrote: not the page objects, the fonts, the length
//     objects or the cross-reference table, and none of the work of turning
//     glyph placements into operators. It is measured two ways: one deflate
//     stream per page (what a PDF must hold, and the floor the goal is read
//     against), and all pages as one stream (about a third cheaper: each
//     page then finds its long matches in the page before it, where a page
//     of its own starts cold). Engine and floors run ROUNDS times in turn;
//     the medians are reported, and the best rounds apart. The file's size
//     is set against the deflated content too.
//  2. Subsetting the largest CJK TrueType font with 'glyf' outlines that
//     setup installs (AR PL UMing, 20 MB) to 500 glyphs: the rebuild from
//     tables in memory, and the whole end of a document through the engine
//     (tables read through the host's font services, subset, compressed and
//     written). Goal: well under 100 ms.
//
//   text_bench [OUT.pdf] [ROUNDS]
// The pages are written again with object streams to OUT-objstm.pdf, and the
// CJK document goes to OUT-cjk.pdf.
#include "cli/glyph_layout.h"
#include "engine/api/drawing_calls.h"
#include "engine/text/font_program.h"
#include "engine/text/sfnt.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A zlib result the measurement cannot go on without.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "text_bench: zlib failed to %s\n", what);
    std::exit(1);
}

std::string inflateAll(const char* data, std::size_t size, bool& ok) {
    std::string out(1 << 16, '\0'), all;
    z_stream z{};
    require(inflateInit(&z) == Z_OK, "start inflating");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        all.append(out.data(), out.size() - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    ok = rc == Z_STREAM_END;
    return all;
}

// The pages' content streams of a file: every stream that begins with "q" or
// "BT" once inflated, and the bytes those streams take in the file.
struct Contents {
    std::vector<std::string> pages;
    std::size_t bytes = 0;        // inflated
    std::size_t streamBytes = 0;  // in the file, compressed
};

Contents contentsOf(const std::string& file) {
    Contents contents;
    std::size_t at = 0;
    while ((at = file.find("stream\r\n", at)) != std::string::npos) {
        const std::size_t start = at + 8;
        const std::size_t end = file.find("\r\nendstream", start);
        if (end == std::string::npos) break;
        bool ok = false;
        std::string data = inflateAll(file.data() + start, end - start, ok);
        if (ok && (data.rfind("q", 0) == 0 || data.rfind("BT", 0) == 0)) {
            contents.bytes += data.size();
            contents.streamBytes += end - start;
            contents.pages.push_back(std::move(data));
        }
        at = end + 11;  // past "\r\nendstream"
    }
    return contents;
}

// Deflates each page alone (one deflater, reset between pages, as the
// engine's coder is); returns the compressed size.
std::size_t deflatePages(const std::vector<std::string>& pages) {
    z_stream z{};
    require(deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK, "start deflating");
    std::vector<Bytef> packed;
    std::size_t total = 0;
    for (const std::string& page : pages) {
        packed.resize(deflateBound(&z, page.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(page.data()));
        z.avail_in = static_cast<uInt>(page.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        require(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate a page");
        total += packed.size() - z.avail_out;
        require(deflateReset(&z) == Z_OK, "reset the deflater");
    }
    deflateEnd(&z);
    return total;
}

std::size_t deflateWhole(const std::string& all) {
    std::vector<Bytef> packed(compressBound(all.size()));
    uLongf size = packed.size();
    require(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(all.data()), all.size(),
                      Z_DEFAULT_COMPRESSION) == Z_OK,
            "deflate the pages");
    return size;
}

void setText(KORVI_WCHAR* dest, std::size_t capacity, const std::string& ascii) {
    std::size_t n = 0;
    for (; n < ascii.size() && n + 1 < capacity; ++n) dest[n] = static_cast<KORVI_WCHAR>(ascii[n]);
    dest[n] = 0;
}

// A print job's document: PDF 1.4 without object streams, unless asked for
// (the "ultra compression" setting: 1.5 with object streams).
KORVI_HANDLE openDocument(const std::string& path, bool objectStreams = false) {
    DocInfoBlock info{};
    setText(info.writePath, std::size(info.writePath), path);
    return api::openDocument(&info, 1, objectStreams ? 5 : 4, 0, 0, 0, "", "", nullptr, objectStreams ? 1 : 0);
}

// Milliseconds.
struct PageRun {
    double runs = 0;      // the text calls: fonts selected, runs written into the content
    double pageEnds = 0;  // FinalizeEx: the content stream's compression and the page object
    double pages = 0;     // the whole of the pages
    double total = 0;     // the end of the file included
};

int textPages(const std::string& path, int rounds) {
    glyphs::Face sans(glyphs::fontFileFor("Liberation Sans"));
    glyphs::Face serif(glyphs::fontFileFor("Liberation Serif"));
    if (!sans.ok() || !serif.ok()) {
        std::fprintf(stderr, "text_bench: Liberation Sans and Serif are needed (scripts/setup.sh)\n");
        return 1;
    }
    const FontRequest sansRequest = glyphs::requestFor(sans, u"Liberation Sans", 0, false);
    const FontRequest serifRequest = glyphs::requestFor(serif, u"Liberation Serif", 0, false);
    const std::u16string words[] = {u"The quick brown fox jumps over the lazy dog, again and again.",
                                    u"Pack my box with five dozen liquor jugs; 0123456789 (and more)."};
    // The runs are laid out once: the driver's work is not what is measured.
    // Every fifth line is set without extra spacing, the others with some
    // (adjustments between glyphs, as kerned or justified text has).
    std::vector<std::vector<GlyphPlacement>> lines;
    for (int k = 0; k < 50; ++k)
        lines.push_back(glyphs::layOut(k % 2 ? serif : sans, words[k % 2], 40, 40 + 15 * k, 10, k % 5 * 0.01));
    const TextTransform t = glyphs::scaled(10);

    const auto writeOnce = [&](const std::string& file, bool objectStreams) -> std::optional<PageRun> {
        const auto start = Clock::now();
        KORVI_HANDLE h = openDocument(file, objectStreams);
        if (!h) return std::nullopt;
        std::vector<GlyphPlacement> run;
        PageRun timing;
        for (int page = 0; page < 1000; ++page) {
            api::beginPage(h, 595, 842);
            const auto runs = Clock::now();
            for (int k = 0; k < 50; ++k) {
                run.assign(lines[k].begin(), lines[k].end());  // the engine turns y over in place
                api::saveState(h);
                if (k % 2) api::selectFont(h, &serifRequest, 0, 0, 100);
                else api::selectFont(h, &sansRequest, 1, 1, 100);
                api::showGlyphs(h, &t, run.data(), static_cast<int32_t>(run.size()), 0);
                api::restoreState(h);
            }
            const auto ending = Clock::now();
            api::endPage(h);
            timing.runs += std::chrono::duration<double, std::milli>(ending - runs).count();
            timing.pageEnds += millisecondsSince(ending);
        }
        timing.pages = millisecondsSince(start);
        if (!api::finishDocument(h)) return std::nullopt;
        timing.total = millisecondsSince(start);
        return timing;
    };

    std::vector<double> engine, pagesOnly, runs, pageEnds, perPage, whole;
    Contents contents;
    std::string all;
    std::size_t fileSize = 0, perPageSize = 0, wholeSize = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto run = writeOnce(path, false);
        if (!run) {
            std::fprintf(stderr, "text_bench: the engine failed to write %s\n", path.c_str());
            return 1;
        }
        engine.push_back(run->total);
        pagesOnly.push_back(run->pages);
        runs.push_back(run->runs);
        pageEnds.push_back(run->pageEnds);
        if (round == 0) {
            const std::string file = readAll(path);
            fileSize = file.size();
            contents = contentsOf(file);
            for (const std::string& page : contents.pages) all += page;
        }
        auto start = Clock::now();
        perPageSize = deflatePages(contents.pages);
        perPage.push_back(millisecondsSince(start));
        start = Clock::now();
        wholeSize = deflateWhole(all);
        whole.push_back(millisecondsSince(start));
    }
    // The same pages with object streams, for their size.
    const std::size_t dot = path.rfind(".pdf");
    const std::string packedPath = (dot == std::string::npos ? path : path.substr(0, dot)) + "-objstm.pdf";
    if (!writeOnce(packedPath, true)) return 1;
    const std::size_t packedSize = readAll(packedPath).size();

    const double e = median(engine), f = median(perPage), w = median(whole);
    std::printf("text pages: 1000 pages x 50 lines, %zu content streams of %zu bytes in all; medians of %d rounds\n",
                contents.pages.size(), contents.bytes, rounds);
    std::printf("  time: engine %.1f ms (pages %.1f ms, fonts and end of file %.1f ms); deflate floor %.1f ms per page "
                "(%.1f ms as one stream)\n",
                e, median(pagesOnly), e - median(pagesOnly), f, w);
    std::printf("  engine's pages: text calls %.1f ms, page ends (compression, page objects) %.1f ms\n", median(runs),
                median(pageEnds));
    // On a shared machine the best round is the one least disturbed.
    const double best = *std::min_element(engine.begin(), engine.end());
    const double bestFloor = *std::min_element(perPage.begin(), perPage.end());
    std::printf("  time ratio: %.2f (goal <= 1.5; %.2f against one stream); best rounds %.1f ms against %.1f ms, "
                "%.2f\n",
                e / f, e / w, best, bestFloor, best / bestFloor);
    std::printf("  size: file %zu bytes = content streams %zu + the rest %zu; content deflated per page %zu bytes "
                "(%zu as one stream); file / deflated content %.2f\n",
                fileSize, contents.streamBytes, fileSize - contents.streamBytes, perPageSize, wholeSize,
                static_cast<double>(fileSize) / static_cast<double>(perPageSize));
    std::printf("  size with object streams: file %zu bytes; file / deflated content %.2f\n", packedSize,
                static_cast<double>(packedSize) / static_cast<double>(perPageSize));
    return 0;
}

// 500 CJK characters with distinct glyphs, spread over the unified
// ideographs as a long Chinese document uses them.
std::u16string cjkText(const glyphs::Face& face) {
    std::u16string text;
    std::vector<bool> seen(0x10000, false);
    for (char32_t c = 0x4E00; c <= 0x9FFF && text.size() < 500; c += 37) {
        const std::uint16_t g = face.glyph(static_cast<char16_t>(c));
        if (g == 0 || seen[g]) continue;
        seen[g] = true;
        text += static_cast<char16_t>(c);
    }
    return text;
}

int cjkSubset(const std::string& path, int rounds) {
    const std::string family = "AR PL UMing CN";
    const std::string file = glyphs::fontFileFor(family);
    const std::string bytes = readAll(file);
    glyphs::Face face(file);
    if (bytes.size() < (10u << 20) || !face.ok()) {
        std::fprintf(stderr, "text_bench: %s is needed (fonts-arphic-uming, scripts/setup.sh)\n", family.c_str());
        return 1;
    }
    const std::u16string text = cjkText(face);
    std::vector<std::uint16_t> used;
    for (char16_t c : text) used.push_back(face.glyph(c));

    // The rebuild alone, from tables already in memory.
    const korvi::sfnt::Bytes font(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::vector<double> rebuild;
    korvi::TrueTypeProgram program;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        program = korvi::buildTrueTypeProgram(
            [&](std::uint32_t tag) -> std::optional<korvi::ByteVector> {
                const auto table = korvi::sfnt::tableBytes(font, 1, tag);
                if (!table) return std::nullopt;
                return korvi::ByteVector(table->begin(), table->end());
            },
            {true, true, used});
        rebuild.push_back(millisecondsSince(start));
    }

    // The end of a document that shows the 500 glyphs in one embedded subset.
    const FontRequest request = glyphs::requestFor(face, u"AR PL UMing CN", 134, true);
    const TextTransform t = glyphs::scaled(20);
    std::vector<double> ending;
    for (int round = 0; round < rounds; ++round) {
        KORVI_HANDLE h = openDocument(path);
        if (!h) return 1;
        api::beginPage(h, 595, 842);
        api::selectFont(h, &request, 1, 1, 100);
        for (std::size_t line = 0; line < text.size(); line += 25) {
            // Each run in a block of its own, as the driver draws text: the
            // run's "cm" holds until the block ends.
            auto run = glyphs::layOut(face, text.substr(line, 25), 40, 40 + 30 * (line / 25), 20);
            api::saveState(h);
            api::showGlyphs(h, &t, run.data(), static_cast<int32_t>(run.size()), 0);
            api::restoreState(h);
        }
        api::endPage(h);
        const auto start = Clock::now();
        if (!api::finishDocument(h)) return 1;
        ending.push_back(millisecondsSince(start));
    }
    std::printf("CJK subset: %s (%.1f MB, %s) to %zu glyphs; medians of %d rounds\n", file.c_str(),
                bytes.size() / 1048576.0, family.c_str(), used.size(), rounds);
    std::printf("  rebuild from memory %.1f ms (program %zu bytes, subset %s); end of document through the engine "
                "%.1f ms, file %zu bytes (goal well under 100 ms)\n",
                median(rebuild), program.bytes.size(), program.subset ? "yes" : "no", median(ending),
                readAll(path).size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "text_bench.pdf";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (textPages(path, rounds) != 0) return 1;
    const std::size_t dot = path.rfind(".pdf");
    return cjkSubset((dot == std::string::npos ? path : path.substr(0, dot)) + "-cjk.pdf", rounds);
}
