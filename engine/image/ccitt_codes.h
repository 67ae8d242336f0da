// The run-length codes of ITU-T T.4 and the two-dimensional mode codes of
// T.6, shared by the Group 3 and Group 4 coders. In the rows these coders
// take, a 1 bit is a white pixel and a 0 bit a black one.
#pragma once

#include "engine/image/bit_writer.h"

#include <cstdint>

namespace korvi::ccitt {

struct Code {
    std::uint16_t value;
    std::uint8_t bits;
};

// A run of n pixels of one colour: make-up codes, then one terminating code.
void writeRun(BitWriter& out, bool white, std::int32_t n);

// Mode codes of two-dimensional coding.
inline constexpr Code kPass{0b0001, 4};
inline constexpr Code kHorizontal{0b001, 3};
// Vertical modes by a1 - b1, from -3 to 3.
inline constexpr Code kVertical[7] = {
    {0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7},
};

inline void put(BitWriter& out, Code code) { out.put(code.value, code.bits); }

// Pixel x of a packed row (most significant bit first); true is white.
inline bool pixel(const std::uint8_t* row, std::int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }

// The first pixel at or after `from` with the given colour, or width.
std::int32_t findColour(const std::uint8_t* row, std::int32_t from, std::int32_t width, bool white);

}  // namespace korvi::ccitt
