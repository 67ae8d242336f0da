// Writes one photograph-like picture of WIDTH x HEIGHT pixels (smooth
// gradients under fine noise, as a camera's pixels are) twice: as an EMF page
// of 8 x 6 inches that draws it with one StretchDIBits record, and as a binary
// PPM of the same pixels for the tools we compare with.
//   bench_make_photo OUT.emf OUT.ppm [WIDTH HEIGHT]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void put32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// The red, green and blue of pixel (x, y) from the top.
void pixel(int x, int y, int w, int h, std::uint32_t& seed, unsigned char rgb[3]) {
    seed = seed * 1664525u + 1013904223u;
    const int noise = static_cast<int>(seed >> 28) - 8;
    const double u = double(x) / w, v = double(y) / h;
    const double r = 128 + 100 * std::sin(6 * u + 2 * v), g = 100 + 90 * std::cos(4 * v - 3 * u),
                 b = 60 + 150 * u * v;
    const double c[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<unsigned char>(std::fmin(255, std::fmax(0, c[k] + noise)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_photo OUT.emf OUT.ppm [WIDTH HEIGHT]\n");
        return 2;
    }
    const int w = argc > 4 ? std::atoi(argv[3]) : 4000, h = argc > 4 ? std::atoi(argv[4]) : 3000;
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4, bits = stride * h;
    std::FILE* emf = std::fopen(argv[1], "wb");
    std::FILE* ppm = std::fopen(argv[2], "wb");
    if (!emf || !ppm || w <= 0 || h <= 0) return 1;
    // A reference device of 100 pixels an inch: the page is 800 x 600 of them.
    const std::uint32_t headerSize = 88, recordSize = 80 + 40 + bits, eofSize = 20;
    const std::uint32_t header[] = {1, headerSize, 0, 0, 799, 599, 0, 0, 20320, 15240, 0x464D4520, 0x10000,
                                    headerSize + recordSize + eofSize, 3, 0, 0, 0, 0, 1000, 1000, 254, 254};
    for (std::uint32_t v : header) put32(emf, v);
    const std::uint32_t record[] = {81, recordSize, 0, 0, 799, 599, 0, 0, 0, 0,
                                    static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 80, 40, 120, bits,
                                    0, 0x00CC0020, 800, 600};
    for (std::uint32_t v : record) put32(emf, v);
    const std::uint32_t info[] = {40, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 1 | 24 << 16,
                                  0, bits, 0, 0, 0, 0};
    for (std::uint32_t v : info) put32(emf, v);
    std::fprintf(ppm, "P6\n%d %d\n255\n", w, h);
    // The DIB is bottom-up: its rows are written from the last; the PPM's from the first.
    std::vector<unsigned char> rows(static_cast<std::size_t>(stride) * h);
    std::uint32_t seed = 7;
    std::vector<unsigned char> line(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        unsigned char* dib = rows.data() + static_cast<std::size_t>(stride) * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            unsigned char rgb[3];
            pixel(x, y, w, h, seed, rgb);
            line[3 * x] = rgb[0], line[3 * x + 1] = rgb[1], line[3 * x + 2] = rgb[2];
            dib[3 * x] = rgb[2], dib[3 * x + 1] = rgb[1], dib[3 * x + 2] = rgb[0];
        }
        std::fwrite(line.data(), 1, line.size(), ppm);
    }
    std::fwrite(rows.data(), 1, rows.size(), emf);
    const std::uint32_t eof[] = {14, eofSize, 0, 16, eofSize};
    for (std::uint32_t v : eof) put32(emf, v);
    return std::fclose(emf) == 0 && std::fclose(ppm) == 0 ? 0 : 1;
}
