#include "merge/flate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvipdc {

bool inflateBytes(Bytes in, std::size_t limit, std::vector<std::uint8_t>& out) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    constexpr std::size_t kStep = 102400;
    z.next_in = const_cast<Bytef*>(in.data());
    std::size_t remainingIn = in.size();
    int rc = Z_OK;
    std::size_t produced = 0;
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (produced >= limit) break;
            out.resize(std::min(limit, produced + kStep));
        }
        if (z.avail_in == 0) {
            uInt chunk = static_cast<uInt>(std::min<std::size_t>(remainingIn, 1u << 30));
            z.avail_in = chunk;
            remainingIn -= chunk;
        }
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        rc = ::inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && remainingIn == 0) break;  // input ended early
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    }
    ::inflateEnd(&z);
    out.resize(produced);
    return rc == Z_STREAM_END;
}

namespace {

int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

bool undoPng(std::size_t rowBytes, std::size_t bpp, std::vector<std::uint8_t>& data) {
    const std::size_t rows = data.size() / (rowBytes + 1);
    std::vector<std::uint8_t> previous(rowBytes, 0);
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t in = r * (rowBytes + 1);
        const std::uint8_t filter = data[in];
        // Rows move left by one byte a row, so writing never overtakes reading.
        std::memmove(data.data() + out, data.data() + in + 1, rowBytes);
        std::uint8_t* row = data.data() + out;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= bpp ? row[i - bpp] : 0;
            const int up = previous[i];
            const int upLeft = i >= bpp ? previous[i - bpp] : 0;
            switch (filter) {
                case 0: break;
                case 1: row[i] = static_cast<std::uint8_t>(row[i] + left); break;
                case 2: row[i] = static_cast<std::uint8_t>(row[i] + up); break;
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
    for (std::size_t start = 0; start < data.size(); start += rowBytes)
        for (std::size_t i = colors; i < rowBytes; ++i)
            data[start + i] = static_cast<std::uint8_t>(data[start + i] + data[start + i - colors]);
}

}  // namespace

bool undoPredictor(const PredictorParams& p, std::vector<std::uint8_t>& data) {
    if (p.predictor == 1) return true;
    const int b = p.bitsPerComponent;
    if (p.colors < 1 || p.colors > 64 || p.columns < 1 || p.columns > (1 << 24) ||
        (b != 1 && b != 2 && b != 4 && b != 8 && b != 16))
        return false;
    const std::size_t bits = static_cast<std::size_t>(p.columns) * static_cast<std::size_t>(p.colors) *
                             static_cast<std::size_t>(b);
    const std::size_t rowBytes = (bits + 7) / 8;
    if (p.predictor == 2) {
        if (b != 8) return false;
        undoTiff(rowBytes, static_cast<std::size_t>(p.colors), data);
        return true;
    }
    if (p.predictor < 10 || p.predictor > 15) return false;
    const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(p.colors * b) / 8);
    return undoPng(rowBytes, bpp, data);
}

}  // namespace korvipdc
