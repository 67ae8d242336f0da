// PNG files made for the tests: any colour type and depth, rows through each
// of PNG's filters in turn, plain or Adam7-interlaced, with the chunks a test
// adds; and the samples of each pixel as the test chose them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<std::uint8_t>;
// A sample of pixel (x, y), channel c, within the depth.
using Sample = std::function<unsigned(int x, int y, int c)>;

// Tests fill this by position, as in {8, 8, 4, 3, false}, so the order of the fields is part of
// its use.
struct Image {
    int width = 8, height = 8;
    int depth = 8;
    int colourType = 2;
    bool interlaced = false;
    Sample sample = [](int x, int y, int c) { return unsigned(x * 7 + y * 13 + c * 50) % 256; };
    // Chunks between the header and the image data (type, data).
    std::vector<std::pair<std::string, Bytes>> before = {};
};

inline int channels(int colourType) { return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1; }

inline void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// Empty data still gives a whole chunk of 12 bytes.
inline void chunk(Bytes& out, const std::string& type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// One stored row of the given pixels (x0, x0 + step, ...) of row y, its
// filter chosen by `filter` (0 to 4), behind the filter byte.
inline Bytes storedRow(const Image& im, int y, int x0, int step, int filter, Bytes& previous) {
    const int bits = im.depth * channels(im.colourType);
    Bytes row;
    int bit = 0;
    for (int x = x0; x < im.width; x += step)
        for (int c = 0; c < channels(im.colourType); ++c) {
            const unsigned v = im.sample(x, y, c);
            if (im.depth == 16) {
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
            } else if (im.depth == 8) {
                row.push_back(static_cast<std::uint8_t>(v));
            } else {
                // The bit count starts at 0 for each row, so a row begins on a fresh byte and
                // unused low bits at its end stay 0. At depth 4 the first sample is shifted by 4
                // and the second by 0.
                if (bit % 8 == 0) row.push_back(0);
                row.back() |= static_cast<std::uint8_t>(v << (8 - im.depth - bit % 8));
                bit += im.depth;
            }
        }
    // The filters look back by whole bytes: 3 for 8-bit RGB, but 1 when a pixel takes less than a
    // byte.
    const std::size_t pixel = bits >= 8 ? bits / 8 : 1;
    // The first row of an image or pass has no row above it, and the filters then count that row
    // as zeros.
    if (previous.size() != row.size()) previous.assign(row.size(), 0);
    Bytes out{static_cast<std::uint8_t>(filter)};
    for (std::size_t k = 0; k < row.size(); ++k) {
        const int a = k >= pixel ? row[k - pixel] : 0, b = previous[k], c = k >= pixel ? previous[k - pixel] : 0;
        int guess = 0;
        if (filter == 1) guess = a;
        if (filter == 2) guess = b;
        if (filter == 3) guess = (a + b) / 2;
        // Paeth: the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b = 20,
        // c = 12, p is 18 and the distances are 8, 2 and 6, so b is the guess.
        if (filter == 4) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            guess = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        // The difference wraps modulo 256: 5 less a guess of 10 is stored as 251, and adding 10
        // gives 5 again.
        out.push_back(static_cast<std::uint8_t>(row[k] - guess));
    }
    // The unfiltered bytes are kept, because the next row's guesses are made from them and not
    // from the stored differences.
    previous = row;
    return out;
}

inline Bytes makePng(const Image& im) {
    Bytes raw;
    int filter = 0;
    if (!im.interlaced) {
        Bytes previous;
        for (int y = 0; y < im.height; ++y) {
            const Bytes row = storedRow(im, y, 0, 1, filter++ % 5, previous);
            raw.insert(raw.end(), row.begin(), row.end());
        }
    } else {
        // Each pass is first x, first y, step in x, step in y. On an 8 by 8 image the passes hold
        // 1, 1, 2, 4, 8, 16 and 32 pixels, 64 in all.
        const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) {
            // A pass without pixels must add nothing, not even filter bytes. An image 4 wide skips
            // the second pass, which starts at x = 4.
            if (im.width <= p[0] || im.height <= p[1]) continue;
            // Each pass is filtered as an image of its own, so its first row sees no row above,
            // while the filter counter runs on across passes.
            Bytes previous;
            for (int y = p[1]; y < im.height; y += p[3]) {
                const Bytes row = storedRow(im, y, p[0], p[2], filter++ % 5, previous);
                raw.insert(raw.end(), row.begin(), row.end());
            }
        }
    }
    // compress() takes the room available in size and leaves the packed length there, hence the
    // resize after it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(im.width));
    put32(header, static_cast<std::uint32_t>(im.height));
    header.insert(header.end(), {static_cast<std::uint8_t>(im.depth), static_cast<std::uint8_t>(im.colourType), 0, 0,
                                 static_cast<std::uint8_t>(im.interlaced ? 1 : 0)});
    chunk(png, "IHDR", header);
    for (const auto& [type, data] : im.before) chunk(png, type, data);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace pngtest
