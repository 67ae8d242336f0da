#include "engine/image/ccitt_coder.h"

#include "engine/image/ccitt_codes.h"

#include <algorithm>
#include <cstring>

namespace korvi {

using ccitt::findColour;

CcittGroup3Coder::CcittGroup3Coder(ByteSink& sink, std::int32_t width)
    : bits_(sink), width_(std::max(width, 0)) {}

void CcittGroup3Coder::start() { bits_.reset(); }

void CcittGroup3Coder::write(const std::uint8_t* row, std::size_t n) {
    const std::int32_t pixels =
        static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(width_), n * 8));
    // Runs alternate from white; a row that starts black begins with a white run of 0.
    bool white = true;
    for (std::int32_t x = 0; x < pixels;) {
        const std::int32_t end = findColour(row, x, pixels, !white);
        ccitt::writeRun(bits_, white, end - x);
        x = end;
        white = !white;
    }
}

void CcittGroup3Coder::finish() { bits_.flush(); }

CcittGroup4Coder::CcittGroup4Coder(ByteSink& sink, std::int32_t width)
    : bits_(sink), width_(std::max(width, 0)) {}

void CcittGroup4Coder::start() {
    bits_.reset();
    reference_.assign((static_cast<std::size_t>(width_) + 7) / 8, 0xFF);
}

void CcittGroup4Coder::write(const std::uint8_t* row, std::size_t n) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width_) + 7) / 8;
    if (reference_.size() != rowBytes) reference_.assign(rowBytes, 0xFF);
    if (n < rowBytes) {
        padded_.assign(rowBytes, 0xFF);
        std::memcpy(padded_.data(), row, n);
        row = padded_.data();
    }
    codeRow(row);
    std::memcpy(reference_.data(), row, rowBytes);
}

// Two-dimensional coding of one row against the reference line. a0 starts
// before the first pixel (position -1, white); changing elements of the
// reference line are those that differ from their left neighbour, the
// imaginary pixel left of the row being white.
void CcittGroup4Coder::codeRow(const std::uint8_t* row) {
    const std::uint8_t* ref = reference_.data();
    const std::int32_t width = width_;
    std::int32_t a0 = -1;
    bool white = true;
    while (a0 < width) {
        const std::int32_t start = a0 < 0 ? 0 : a0;
        const std::int32_t a1 = findColour(row, start, width, !white);
        // b1: the first changing element right of a0 that has the opposite colour.
        std::int32_t b1 = a0 < 0 ? 0 : a0 + 1;
        if (b1 < width) {
            const bool leftOfB1 = b1 == 0 ? true : ccitt::pixel(ref, b1 - 1);
            if (leftOfB1 != white || ccitt::pixel(ref, b1) == white) {
                // Go past the run of the opposite colour we may be inside, then
                // to the next pixel of that colour.
                b1 = findColour(ref, b1, width, white);
                b1 = findColour(ref, b1, width, !white);
            }
        }
        const std::int32_t b2 = findColour(ref, b1, width, white);
        if (b2 < a1) {
            ccitt::put(bits_, ccitt::kPass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            ccitt::put(bits_, ccitt::kVertical[a1 - b1 + 3]);
            a0 = a1;
            white = !white;
        } else {
            const std::int32_t a2 = findColour(row, a1, width, white);
            ccitt::put(bits_, ccitt::kHorizontal);
            ccitt::writeRun(bits_, white, a1 - std::max(a0, 0));
            ccitt::writeRun(bits_, !white, a2 - a1);
            a0 = a2;
        }
    }
}

void CcittGroup4Coder::finish() {
    bits_.flush();
    reference_.clear();
}

}  // namespace korvi
