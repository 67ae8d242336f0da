/*
 * Inflates zlib data into a vector and reverses the row predictors applied before compression. The
 * two steps are separate: a caller runs inflateBytes first and then undoPredictor on the same
 * vector, which rewrites the rows in place and shortens it.
 */
#include "merge/flate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace korvipdc {

bool inflateBytes(Bytes in, std::size_t limit, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!d) return false;
    // The decoded size is not known: decode whole into a guess, and again
    // into four times as much while it does not fit (at most a third more
    // work than one exact guess), up to the limit.
    constexpr std::size_t kFirstGuess = 102400;
    // An input of 10,000 bytes starts with 102,400 bytes of room, as four times its size is less.
    std::size_t room = std::min(limit, std::max(kFirstGuess, in.size() * 4));
    for (;;) {
        out.resize(room);
        std::size_t produced = 0;
        const libdeflate_result rc =
            libdeflate_zlib_decompress(d.get(), in.data(), in.size(), out.data(), out.size(), &produced);
        if (rc == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            return true;
        }
        // Only a lack of room is worth another attempt; damaged data would fail the same way
        // again.
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit) break;
        // Comparing with limit / 4 avoids overflow in the multiplication. With a limit of
        // 1,000,000 the room goes 102,400, 409,600, then exactly 1,000,000.
        room = limit / 4 < room ? limit : room * 4;
    }
    out.clear();
    return false;
}

namespace {

// Picks whichever of left, up and upper left is closest to a + b - c. Ties go to a, then b, and
// this order must match the encoder's.
int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

bool undoPng(std::size_t rowBytes, std::size_t bpp, std::vector<std::uint8_t>& data) {
    // Each stored row is one filter byte plus rowBytes. With rowBytes 4, 12 bytes hold 2 rows and
    // the last 2 bytes are dropped.
    const std::size_t rows = data.size() / (rowBytes + 1);
    // The row above the first one counts as all zeros.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t in = r * (rowBytes + 1);
        const std::uint8_t filter = data[in];
        // Rows move left by one byte a row, so writing never overtakes reading.
        std::memmove(data.data() + out, data.data() + in + 1, rowBytes);
        std::uint8_t* row = data.data() + out;
        // Runs left to right because left must already be decoded. An unknown filter stops the
        // work with earlier rows already rewritten, so data is unusable after false.
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= bpp ? row[i - bpp] : 0;
            const int up = previous[i];
            const int upLeft = i >= bpp ? previous[i - bpp] : 0;
            switch (filter) {
                case 0: break;
                case 1: row[i] = static_cast<std::uint8_t>(row[i] + left); break;
                case 2: row[i] = static_cast<std::uint8_t>(row[i] + up); break;
                // The sum is taken as int: 200 and 100 average to 150, where an 8-bit sum would
                // wrap to 44 and give 22.
                case 3: row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2); break;
                case 4: row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, upLeft)); break;
                default: return false;
            }
        }
        std::memcpy(previous.data(), row, rowBytes);
        out += rowBytes;
    }
    data.resize(out);
    return true;
}

void undoTiff(std::size_t rowBytes, std::size_t colors, std::vector<std::uint8_t>& data) {
    data.resize(data.size() - data.size() % rowBytes);
    // The first pixel of each row is stored as is. With 3 colors, 10 20 30 1 2 3 becomes 10 20 30
    // 11 22 33.
    for (std::size_t start = 0; start < data.size(); start += rowBytes)
        for (std::size_t i = colors; i < rowBytes; ++i)
            data[start + i] = static_cast<std::uint8_t>(data[start + i] + data[start + i - colors]);
}

}  // namespace

bool undoPredictor(const PredictorParams& p, std::vector<std::uint8_t>& data) {
    if (p.predictor == 1) return true;
    const int b = p.bitsPerComponent;
    // The lower bounds also rule out a row of no bits, as undoTiff divides by the row size.
    if (p.colors < 1 || p.colors > 64 || p.columns < 1 || p.columns > (1 << 24) ||
        (b != 1 && b != 2 && b != 4 && b != 8 && b != 16))
        return false;
    const std::size_t bits = static_cast<std::size_t>(p.columns) * static_cast<std::size_t>(p.colors) *
                             static_cast<std::size_t>(b);
    // Rows end on a byte boundary: 3 columns of one 4-bit color are 12 bits, so 2 bytes.
    const std::size_t rowBytes = (bits + 7) / 8;
    if (p.predictor == 2) {
        if (b != 8) return false;
        undoTiff(rowBytes, static_cast<std::size_t>(p.colors), data);
        return true;
    }
    // Which of these values is given makes no difference, since each row names its own filter in
    // its first byte.
    if (p.predictor < 10 || p.predictor > 15) return false;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(p.colors * b) / 8);
    return undoPng(rowBytes, bpp, data);
}

}  // namespace korvipdc
