// Writes one text as both EMF pages and PostScript, for print_text_bench.sh:
// PAGES A4 pages of 50 lines of 10-point text each, the lines alternating
// between Liberation Sans and Liberation Serif, the words seeded so every run
// is the same.
//   bench_make_text_pages PAGES OUTDIR  ->  OUTDIR/page-N.emf, OUTDIR/text.ps
#include "bench/emf_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The last baseline is at 200 + 52 * 49 = 2748 units, still on the 2970-unit sheet.
constexpr int kLines = 50;
constexpr double kPointsPerUnit = 72.0 / 254;  // units of 0.1 mm

std::uint32_t next(std::uint32_t& s) { return s = s * 1664525u + 1013904223u; }

// Seeded from page and line alone; n stays below 131, so no two lines of a run share a seed. Words
// are added until 80 characters are reached, 91 at most. None holds a bracket or backslash, so the
// text can go into a PostScript string unescaped.
std::string line(int page, int n) {
    static const char* words[] = {"velmo", "printer", "text", "glyph", "page", "font", "searchable", "every",
                                  "position", "the", "of", "and", "where", "application", "drawn", "quick"};
    std::uint32_t s = 777u + 131u * page + n;
    std::string out;
    while (out.size() < 80) {
        if (!out.empty()) out += ' ';
        out += words[next(s) % 16];
    }
    return out;
}

class Emf : public bench::EmfPage {
public:
    void font(std::uint32_t handle, const char* face) {
        // A negative height means the em size: 35 units of 0.1 mm are 9.9213 points, the size the
        // PostScript fonts are scaled to.
        std::vector<std::uint32_t> w = {handle, std::uint32_t(-35), 0, 0, 0, 400, 0, 0};
        std::vector<std::uint32_t> name(16, 0);
        // UTF-16 units are packed two to a word, low half first: "Li" becomes 0x0069004C. The face
        // must stay under 32 characters to fit the 16 words and keep its terminating zero.
        for (int k = 0; face[k]; ++k) name[k / 2] |= std::uint32_t(std::uint8_t(face[k])) << (16 * (k % 2));
        w.insert(w.end(), name.begin(), name.end());
        add(82, w);
    }
    void text(int x, int y, const std::string& s) {
        // 76 is the string's byte offset in the record: 8 bytes of type and size, then these 17
        // words. Words added here would move it.
        std::vector<std::uint32_t> w = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0x3F800000, 0x3F800000, std::uint32_t(x),
                                        std::uint32_t(y), std::uint32_t(s.size()), 76, 0, 0, 0, 0xFFFFFFFF,
                                        0xFFFFFFFF, 0};
        std::vector<std::uint32_t> chars((s.size() + 1) / 2, 0);
        for (std::size_t k = 0; k < s.size(); ++k) chars[k / 2] |= std::uint32_t(std::uint8_t(s[k])) << (16 * (k % 2));
        w.insert(w.end(), chars.begin(), chars.end());
        add(84, w);
    }

};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int pages = std::atoi(argv[1]);
    const std::string dir = argv[2];
    FILE* ps = std::fopen((dir + "/text.ps").c_str(), "w");
    if (!ps) return 1;
    std::fprintf(ps, "%%!PS-Adobe-3.0\n%%%%Pages: %d\n<< /PageSize [595.276 841.89] >> setpagedevice\n", pages);
    std::fprintf(ps, "/F1 /LiberationSans findfont 9.9213 scalefont def\n/F2 /LiberationSerif findfont 9.9213 scalefont def\n");
    for (int p = 1; p <= pages; ++p) {
        // Each page is a metafile of its own, so the fonts are created again under handles 1 and
        // 2.
        Emf emf;
        emf.add(18, {1});   // transparent background
        emf.add(22, {24});  // baseline alignment
        emf.font(1, "Liberation Sans");
        emf.font(2, "Liberation Serif");
        std::fprintf(ps, "%%%%Page: %d %d\n", p, p);
        for (int n = 0; n < kLines; ++n) {
            const std::string s = line(p, n);
            const int x = 150, y = 200 + 52 * n;
            emf.add(37, {std::uint32_t(1 + n % 2)});
            emf.text(x, y, s);
            // PostScript measures y from the bottom, so it is turned over: the first line's 200
            // units are 56.693 points, giving 785.197.
            std::fprintf(ps, "F%d setfont %.3f %.3f moveto (%s) show\n", 1 + n % 2, x * kPointsPerUnit,
                         841.89 - y * kPointsPerUnit, s.c_str());
        }
        std::fprintf(ps, "showpage\n");
        // write() also appends the end-of-file record, so it comes last and once per page.
        if (!emf.write(dir + "/page-" + std::to_string(p) + ".emf")) return 1;
    }
    std::fclose(ps);
    return 0;
}
