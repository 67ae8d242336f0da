/*
 * Turns run lengths into the prefix codes of CCITT fax coding and finds where a run ends in a
 * packed row. The code tables are spelled out as text, converted to pairs of value and length, and
 * indexed directly by run length, so an entry's position is its meaning. findColour gives the next
 * pixel of a colour, from which a caller can work out the length that writeRun then sends to the
 * bit writer. Nothing here keeps state between calls.
 */
#include "engine/image/ccitt_codes.h"

#include <array>
#include <string_view>

namespace korvi::ccitt {
namespace {

// The tables are kept in the recommendation's own notation and turned into
// (value, bit count) pairs when compiled.
constexpr Code parse(std::string_view text) {
    // Leading zeros do not survive in the value, so the length is kept beside it: "000111" becomes
    // value 7 with 6 bits.
    std::uint16_t value = 0;
    for (char c : text) value = static_cast<std::uint16_t>((value << 1) | (c == '1' ? 1 : 0));
    return Code{value, static_cast<std::uint8_t>(text.size())};
}

template <std::size_t N>
constexpr std::array<Code, N> parseAll(const std::string_view (&texts)[N]) {
    std::array<Code, N> codes{};
    for (std::size_t i = 0; i < N; ++i) codes[i] = parse(texts[i]);
    return codes;
}

// Terminating codes, run lengths 0 to 63.
constexpr std::string_view kWhiteTerm[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};
constexpr std::string_view kBlackTerm[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};
// Make-up codes, 64 to 1728 in steps of 64.
constexpr std::string_view kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};
// Entry i stands for 64 * (i + 1) pixels, so a run of 128 takes entry 1; there is no entry for 0.
constexpr std::string_view kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101",
};
// Extended make-up codes of both colours, 1792 to 2560.
constexpr std::string_view kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

constexpr auto whiteTerm = parseAll(kWhiteTerm);
constexpr auto blackTerm = parseAll(kBlackTerm);
constexpr auto whiteMakeUp = parseAll(kWhiteMakeUp);
constexpr auto blackMakeUp = parseAll(kBlackMakeUp);
constexpr auto extendedMakeUp = parseAll(kExtendedMakeUp);

// n must be a multiple of 64 from 64 to 2560, which writeRun ensures. From 1792 on both colours
// share one table, where 1792 has index 0 and 2560 index 12; below that, 64 has index 0 and 1728
// index 26.
void writeMakeUp(BitWriter& out, bool white, std::int32_t n) {
    if (n >= 1792) {
        put(out, extendedMakeUp[(n - 1792) / 64]);
    } else {
        put(out, (white ? whiteMakeUp : blackMakeUp)[n / 64 - 1]);
    }
}

}  // namespace

void writeRun(BitWriter& out, bool white, std::int32_t n) {
    // 2560 is the longest make-up code, so longer runs repeat it. The limit is 2624 because a rest
    // of up to 2623 still fits one make-up and one terminating code. A run of 2700 goes out as
    // 2560, then 128, then the terminating code for 12.
    while (n >= 2624) {
        writeMakeUp(out, white, 2560);
        n -= 2560;
    }
    if (n >= 64) writeMakeUp(out, white, n / 64 * 64);
    // Written even when nothing is left, since the terminating code is what ends a run: 64 pixels
    // are make-up 64 and terminating 0. n must not be negative, or the index would be too.
    put(out, (white ? whiteTerm : blackTerm)[n % 64]);
}

// A start at or beyond width returns width without reading the row.
std::int32_t findColour(const std::uint8_t* row, std::int32_t from, std::int32_t width, bool white) {
    const std::uint8_t other = white ? 0x00 : 0xFF;
    std::int32_t x = from;
    while (x < width) {
        // Whole bytes of the other colour are skipped at once.
        if ((x & 7) == 0 && row[x >> 3] == other) {
            // This may step past width when the last byte has padding bits, which is why the end
            // returns width and not x. With width 10 and a second byte wholly of the other colour,
            // x goes from 8 to 16 and the result is 10.
            x += 8;
            continue;
        }
        if (pixel(row, x) == white) return x;
        ++x;
    }
    return width;
}

}  // namespace korvi::ccitt
