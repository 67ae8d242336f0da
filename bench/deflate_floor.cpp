// The deflate floor of a page benchmark: deflates each page's content bytes
// alone, at zlib's default level, as the engine compresses a content stream,
// and writes the compressed bytes to a file. Whatever the engine takes beyond
// this is the cost of writing PDF around the content.
// Usage: bench_deflate_floor CONTENT.bin OUT
//   CONTENT.bin: for each page a 4-byte little-endian length, then the bytes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_deflate_floor CONTENT.bin OUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!in || !out) {
        std::fprintf(stderr, "bench_deflate_floor: cannot open the files\n");
        return 1;
    }
    // One deflater for the whole run, reset between pages, as a long-lived
    // coder would be.
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return 1;
    std::vector<unsigned char> page, packed;
    unsigned char size[4];
    while (std::fread(size, 1, 4, in) == 4) {
        const std::uint32_t n = size[0] | size[1] << 8 | size[2] << 16 | static_cast<std::uint32_t>(size[3]) << 24;
        page.resize(n);
        if (std::fread(page.data(), 1, n, in) != n) return 1;
        packed.resize(deflateBound(&z, n));
        z.next_in = page.data();
        z.avail_in = n;
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) return 1;
        std::fwrite(packed.data(), 1, packed.size() - z.avail_out, out);
        deflateReset(&z);
    }
    deflateEnd(&z);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}
