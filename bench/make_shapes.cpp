// Writes one drawing description as both EMF pages and PostScript, for
// print_bench.sh: PAGES pages (A4 frame) of 60 filled and stroked shapes each
// (rectangles, ellipses and polygons in turn), seeded so every run is the same.
//   bench_make_shapes PAGES OUTDIR  ->  OUTDIR/page-N.emf, OUTDIR/shapes.ps
#include <cmath>
#include "bench/emf_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Shape {
    int kind;  // 0 rectangle, 1 ellipse, 2 triangle
    int x, y, w, h;  // 0.1 mm from the top-left of the page
    std::uint32_t fill, stroke;
};

std::uint32_t next(std::uint32_t& s) { return s = s * 1664525u + 1013904223u; }

std::vector<Shape> page(int n) {
    std::uint32_t s = 12345u + n;
    std::vector<Shape> out;
    for (int k = 0; k < 60; ++k)
        out.push_back(Shape{k % 3, int(next(s) % 1700), int(next(s) % 2600), 50 + int(next(s) % 300),
                            50 + int(next(s) % 300), next(s) & 0xFFFFFF, next(s) & 0xFFFFFF});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int pages = std::atoi(argv[1]);
    const std::string dir = argv[2];
    FILE* ps = std::fopen((dir + "/shapes.ps").c_str(), "w");
    std::fprintf(ps, "%%!PS-Adobe-3.0\n%%%%Pages: %d\n<< /PageSize [595.276 841.89] >> setpagedevice\n", pages);
    const double pt = 72 / 254.0;  // 0.1 mm in points
    for (int n = 0; n < pages; ++n) {
        bench::EmfPage emf;
        // The pens are 5 pixels of the reference device wide: 0.5 mm.
        std::fprintf(ps, "%%%%Page: %d %d\n%.5f setlinewidth\n", n + 1, n + 1, 5 * pt);
        for (const Shape& s : page(n)) {
            // One pen and one brush per shape, selected, drawn, deleted.
            emf.add(38, {1, 0, 5, 0, s.stroke});
            emf.add(39, {2, 0, s.fill, 0});
            emf.add(37, {1});
            emf.add(37, {2});
            const auto l = std::uint32_t(s.x), t = std::uint32_t(s.y), r = std::uint32_t(s.x + s.w),
                       b = std::uint32_t(s.y + s.h);
            auto colour = [&](std::uint32_t c) {
                std::fprintf(ps, "%.4f %.4f %.4f setrgbcolor\n", (c & 255) / 255.0, (c >> 8 & 255) / 255.0,
                             (c >> 16 & 255) / 255.0);
            };
            const double X = s.x * pt, Y = 841.89 - s.y * pt, W = s.w * pt, H = s.h * pt;
            if (s.kind == 0) {
                emf.add(43, {l, t, r, b});
                std::fprintf(ps, "newpath %.3f %.3f moveto %.3f 0 rlineto 0 %.3f rlineto %.3f 0 rlineto closepath\n", X,
                             Y, W, -H, -W);
            } else if (s.kind == 1) {
                emf.add(42, {l, t, r, b});
                std::fprintf(ps, "newpath gsave %.3f %.3f translate %.3f %.3f scale 0 0 1 0 360 arc grestore\n",
                             X + W / 2, Y - H / 2, W / 2, H / 2);
            } else {
                emf.add(3, {l, t, r, b, 3, l, b, (l + r) / 2, t, r, b});
                std::fprintf(ps, "newpath %.3f %.3f moveto %.3f %.3f lineto %.3f %.3f lineto closepath\n", X, Y - H,
                             X + W / 2, Y, X + W, Y - H);
            }
            std::fprintf(ps, "gsave ");
            colour(s.fill);
            std::fprintf(ps, "fill grestore ");
            colour(s.stroke);
            std::fprintf(ps, "stroke\n");
            emf.add(37, {0x80000007});
            emf.add(37, {0x80000000});
            emf.add(40, {1});
            emf.add(40, {2});
        }
        std::fprintf(ps, "showpage\n");
        if (!emf.write(dir + "/page-" + std::to_string(n + 1) + ".emf")) return 1;
    }
    std::fprintf(ps, "%%%%EOF\n");
    std::fclose(ps);
    return 0;
}
