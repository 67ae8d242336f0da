#include "engine/pdf/md5.h"
#include "engine/pdf/rc4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(two, sizeof two, "%02X", bytes[k]);
        out += two;
    }
    return out;
}

template <typename Array>
std::string hex(const Array& a) {
    return hex(a.data(), a.size());
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct Md5Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, Rfc1321Vectors) {
    for (const auto& c : kRfc1321) {
        EXPECT_EQ(hex(korvi::md5(c.input)), c.digest) << '"' << c.input << '"';
    }
}

// Lengths around the padding boundary (55/56 bytes need one or two final
// blocks) and whole blocks, fed in pieces that straddle block edges: every
// split must give the digest of the whole.
TEST(Md5, IncrementalUpdatesMatchOneShot) {
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text(length, '\0');
        for (std::size_t k = 0; k < length; ++k) text[k] = char('a' + (k * 7) % 26);
        const auto whole = korvi::md5(text);
        for (std::size_t piece : {1u, 3u, 17u, 63u, 64u, 65u}) {
            korvi::Md5 m;
            for (std::size_t at = 0; at < length; at += piece) {
                m.update(text.data() + at, std::min(piece, length - at));
            }
            EXPECT_EQ(hex(m.finish()), hex(whole)) << "length " << length << " piece " << piece;
        }
    }
}

TEST(Md5, MillionAs) {
    korvi::Md5 m;
    const std::string chunk(1000, 'a');
    for (int k = 0; k < 1000; ++k) m.update(chunk.data(), chunk.size());
    EXPECT_EQ(hex(m.finish()), "7707D6AE4E027C70EEA2A935C2296F21");
}

struct Rc4Case {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published test vectors for ASCII keys and texts.
const Rc4Case kRc4[] = {
    {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
    {"Wiki", "pedia", "1021BF0420"},
    {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
};

TEST(Rc4, PublishedVectors) {
    for (const auto& c : kRc4) {
        auto key = bytesOf(c.key);
        auto data = bytesOf(c.plain);
        auto state = korvi::rc4Init(key.data(), key.size());
        korvi::rc4Apply(state, data.data(), data.size());
        EXPECT_EQ(hex(data.data(), data.size()), c.cipher) << c.key;
        // The same key stream decrypts.
        state = korvi::rc4Init(key.data(), key.size());
        korvi::rc4Apply(state, data.data(), data.size());
        EXPECT_EQ(std::string(data.begin(), data.end()), c.plain);
    }
}

// Key stream of RFC 6229 for the 40-bit key 0102030405, offsets 0 and 16:
// covers byte-by-byte stepping carrying on from one call to the next.
TEST(Rc4, StepsContinueTheKeyStream) {
    const std::uint8_t key[] = {1, 2, 3, 4, 5};
    auto state = korvi::rc4Init(key, sizeof key);
    std::uint8_t first[16] = {};
    korvi::rc4Apply(state, first, 8);
    for (int k = 8; k < 16; ++k) first[k] = korvi::rc4Step(state.s, state.i, state.j, 0);
    EXPECT_EQ(hex(first, 16), "B2396305F03DC027CCC3524A0A1118A8");
    std::uint8_t second[16] = {};
    korvi::rc4Apply(state, second, 16);
    EXPECT_EQ(hex(second, 16), "6982944F18FC82D589C403A47A0D0919");
}

}  // namespace
