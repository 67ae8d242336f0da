// JPEG streams made for the tests with libjpeg (baseline or progressive, in
// grey, RGB, Adobe's inverted CMYK, or RGB named by its components alone),
// and the places of their markers, to damage them where a test says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace jpegtest {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    int components = 3;  // 1, 3 or 4 (CMYK, stored inverted as Adobe's programs do)
    bool progressive = false;
    // Colour samples stored as RGB, with neither a JFIF nor an Adobe marker.
    bool rgbWithoutMarkers = false;
    int quality = 92;
    bool arithmetic = false;  // arithmetic coding, which PDF readers do not decode
};

// A smooth picture: each sample from x, y and the component.
inline int sampleOf(int x, int y, int c) { return (x * 3 + y * 5 + c * 70) % 256; }

inline Bytes makeJpeg(int width, int height, const Options& o = {},
                      const std::function<int(int, int, int)>& sample = sampleOf) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = o.components;
    c.in_color_space = o.components == 1 ? JCS_GRAYSCALE : o.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.quality, TRUE);
    if (o.rgbWithoutMarkers) {
        jpeg_set_colorspace(&c, JCS_RGB);
        c.write_JFIF_header = FALSE;
        c.write_Adobe_marker = FALSE;
    }
    if (o.progressive) jpeg_simple_progression(&c);
    if (o.arithmetic) c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * o.components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < o.components; ++k) {
                const int v = sample(x, y, k);
                row[std::size_t(x) * o.components + k] = static_cast<JSAMPLE>(o.components == 4 ? 255 - v : v);
            }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The offset of the first marker segment of this code (its 0xFF), found by
// walking the segments from the start; -1 when it comes after the first scan
// or not at all.
inline long markerAt(const Bytes& jpeg, std::uint8_t code) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == code) return static_cast<long>(at);
        if (marker == 0xDA) return -1;
        at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return -1;
}

}  // namespace jpegtest
