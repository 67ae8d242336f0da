// Writes the crafted pictures of hostile_bench.sh: small files that ask the
// player for much memory or time, one file a class (A4 frames), and a plain
// picture of one gradient for the job after a killed one. DIVISOR divides
// every count (the sides of meshes by its root), for a small run.
//   bench_make_hostile OUTDIR [DIVISOR]  ->  OUTDIR/classes/<class>.emf, OUTDIR/plain.emf
#include "bench/emf_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

enum : std::uint32_t {
    kSetWorldTransform = 35, kSelectObject = 37, kCreatePen = 38, kMoveTo = 27, kLineTo = 54,
    kCreatePalette = 49, kResizePalette = 51, kExtCreatePen = 95, kStretchDIBits = 81, kGradientFill = 118,
};

int divisor = 1;

// A count of the full-sized class, divided for a small run.
int n(int full) { return std::max(1, full / divisor); }
int side(int full) { return std::max(1, static_cast<int>(full / std::sqrt(double(divisor)))); }

std::uint32_t f(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

void transform(bench::EmfPage& emf, float m11, float m12, float m21, float m22, float dx, float dy) {
    emf.add(kSetWorldTransform, {f(m11), f(m12), f(m21), f(m22), f(dx), f(dy)});
}

// A TRIVERTEX: x, y, then red, green, blue and alpha in 16 bits each.
void vertex(std::vector<std::uint32_t>& w, std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    const std::uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    w.insert(w.end(), {std::uint32_t(x), std::uint32_t(y), r << 8 | g << 24, b << 8});
}

// GRADIENTFILL of the vertices and shapes (indices) given.
void gradient(bench::EmfPage& emf, std::uint32_t mode, const std::vector<std::uint32_t>& vertices,
              const std::vector<std::uint32_t>& shapes) {
    const std::uint32_t perShape = mode == 2 ? 3 : 2;
    std::vector<std::uint32_t> w{0, 0, 2100, 2970, std::uint32_t(vertices.size() / 4),
                                 std::uint32_t(shapes.size() / perShape), mode};
    w.insert(w.end(), vertices.begin(), vertices.end());
    w.insert(w.end(), shapes.begin(), shapes.end());
    emf.add(kGradientFill, std::move(w));
}

// One shape repeated: `times` copies of the same indices.
std::vector<std::uint32_t> repeated(std::vector<std::uint32_t> indices, int times) {
    std::vector<std::uint32_t> out;
    for (int k = 0; k < times; ++k) out.insert(out.end(), indices.begin(), indices.end());
    return out;
}

// A mesh of cols by rows cells over the page, two triangles a cell.
void mesh(bench::EmfPage& emf, int cols, int rows) {
    std::vector<std::uint32_t> v, t;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x)
            vertex(v, 2100 * x / cols, 2970 * y / rows, std::uint32_t(x * 255 / cols) | std::uint32_t(y * 255 / rows) << 8);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const std::uint32_t a = std::uint32_t(y * (cols + 1) + x), b = a + 1, c = a + std::uint32_t(cols) + 1, d = c + 1;
            t.insert(t.end(), {a, b, c, b, d, c});
        }
    gradient(emf, 2, v, t);
}

// STRETCHDIBITS of a 2 by 2 24-bit picture onto (x, y, cx, cy).
void stretchDIBits(bench::EmfPage& emf, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                   std::uint32_t colour) {
    const std::uint32_t infoAt = 80, bitsAt = infoAt + 40;
    std::vector<std::uint32_t> w{0, 0, 0, 0, std::uint32_t(x), std::uint32_t(y), 0, 0, 2, 2, infoAt, 40, bitsAt, 16,
                                 0, 0x00CC0020, std::uint32_t(cx), std::uint32_t(cy)};
    w.insert(w.end(), {40, 2, 2, 1 | 24 << 16, 0, 0, 0, 0, 0, 0});
    w.insert(w.end(), {colour, colour << 8, colour << 16 | (colour >> 16), colour});
    emf.add(kStretchDIBits, std::move(w));
}

struct Class {
    const char* name;
    std::function<void(bench::EmfPage&)> draw;
};

const Class kClasses[] = {
    // One record of 1000 thin rectangles, sheared across the page.
    {"sheared-gradient-rects",
     [](bench::EmfPage& emf) {
         transform(emf, 1, 0, 0.7f, 1, 0, 0);
         std::vector<std::uint32_t> v;
         vertex(v, 0, 0, 0xFF), vertex(v, 1, 2970, 0xFF0000);
         gradient(emf, 0, v, repeated({0, 1}, n(1000)));
     }},
    {"sheared-triangles",
     [](bench::EmfPage& emf) {
         transform(emf, 1, 0, 0.7f, 1, 0, 0);
         std::vector<std::uint32_t> v;
         vertex(v, 0, 0, 0xFF), vertex(v, 1, 0, 0xFF00), vertex(v, 0, 2970, 0xFF0000);
         gradient(emf, 2, v, repeated({0, 1, 2}, n(1000)));
     }},
    // 1000 records of a 2 by 2 picture one unit wide, sheared across the page.
    {"sheared-stretchdibits",
     [](bench::EmfPage& emf) {
         transform(emf, 1, 0, 0.7f, 1, 0, 0);
         for (int k = 0; k < n(1000); ++k) stretchDIBits(emf, 0, 0, 1, 2970, 0x3366CC);
     }},
    // 1000 rectangles one unit thin along the page's diagonal, turned 45 degrees.
    {"rotated-thin-rects",
     [](bench::EmfPage& emf) {
         const float c = std::sqrt(0.5f);
         transform(emf, c, c, -c, c, 100, 0);
         std::vector<std::uint32_t> v;
         vertex(v, 0, 0, 0xFF), vertex(v, 2900, 1, 0xFF0000);
         gradient(emf, 0, v, repeated({0, 1}, n(1000)));
     }},
    // Palettes of one entry, each resized to the most entries a palette can have.
    {"palettes-1000", [](bench::EmfPage& emf) {
         for (std::uint32_t k = 1; k <= std::uint32_t(n(1000)); ++k) emf.add(kCreatePalette, {k, 0x300 | 1 << 16, 0xFF}), emf.add(kResizePalette, {k, 0xFFFF});
     }},
    {"palettes-16000", [](bench::EmfPage& emf) {
         for (std::uint32_t k = 1; k <= std::uint32_t(n(16000)); ++k) emf.add(kCreatePalette, {k, 0x300 | 1 << 16, 0xFF}), emf.add(kResizePalette, {k, 0xFFFF});
     }},
    // Pens under a million distinct handles.
    {"handles-1m", [](bench::EmfPage& emf) {
         for (std::uint32_t k = 1; k <= std::uint32_t(n(1000000)); ++k) emf.add(kCreatePen, {k, 0, 1, 0, k & 0xFFFFFF});
     }},
    // A pen whose dash pattern has a million entries, stroking 1000 lines.
    {"pen-style-1m", [](bench::EmfPage& emf) {
         std::vector<std::uint32_t> w{1, 0, 0, 0, 0, 0x10000 | 7, 10, 0, 0xFF, 0, std::uint32_t(n(1000000))};
         for (int k = 0; k < n(1000000); ++k) w.push_back(5);
         emf.add(kExtCreatePen, std::move(w));
         emf.add(kSelectObject, {1});
         for (std::uint32_t k = 0; k < std::uint32_t(n(1000)); ++k) emf.add(kMoveTo, {10, 2 * k}), emf.add(kLineTo, {2000, 2 * k});
     }},
    // Small triangles in one record, a mesh over the page.
    {"triangles-100k", [](bench::EmfPage& emf) { mesh(emf, side(250), side(200)); }},
    {"triangles-1m", [](bench::EmfPage& emf) { mesh(emf, side(1000), side(500)); }},
    // 10,000 records of one small triangle each.
    {"gradient-records-10k",
     [](bench::EmfPage& emf) {
         for (int k = 0; k < n(10000); ++k) {
             const std::int32_t x = 21 * (k % 100), y = 29 * (k / 100);
             std::vector<std::uint32_t> v;
             vertex(v, x, y, std::uint32_t(k) & 0xFFFFFF), vertex(v, x + 21, y, 0xFF00), vertex(v, x, y + 29, 0xFF0000);
             gradient(emf, 2, v, {0, 1, 2});
         }
     }},
    // 100,000 small pictures of distinct colours.
    {"images-100k",
     [](bench::EmfPage& emf) {
         for (int k = 0; k < n(100000); ++k) stretchDIBits(emf, 7 * (k % 300), 9 * (k / 300), 7, 9, std::uint32_t(k) * 2654435761u);
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_make_hostile OUTDIR [DIVISOR]\n");
        return 2;
    }
    if (argc == 3) divisor = std::max(1, std::atoi(argv[2]));
    const std::string dir = argv[1];
    for (const Class& c : kClasses) {
        bench::EmfPage emf;
        c.draw(emf);
        if (!emf.write(dir + "/classes/" + c.name + ".emf")) {
            std::fprintf(stderr, "cannot write %s\n", c.name);
            return 1;
        }
    }
    bench::EmfPage plain;
    std::vector<std::uint32_t> v;
    vertex(v, 100, 100, 0xFF), vertex(v, 500, 300, 0xFF0000);
    gradient(plain, 0, v, {0, 1});
    return plain.write(dir + "/plain.emf") ? 0 : 1;
}
