// The JPEG header reader: what it reports of streams readers decode, and the
// damaged or unusual streams it refuses, each with the reason of its fault.
#include "engine/image/jpeg_header.h"
#include "tests/engine/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using jpegtest::Bytes;
using jpegtest::markerAt;

// Passing no string for the reason is allowed, for tests that ask only whether the stream is
// accepted.
std::optional<korvi::JpegHeader> read(const Bytes& jpeg, std::string* why = nullptr) {
    return korvi::readJpegHeader(jpeg.data(), jpeg.size(), why);
}

TEST(JpegHeader, ReportsWhatTheStreamSays) {
    struct Case {
        const char* name;
        // Filled by position: components, progressive, RGB without markers, quality. Arithmetic
        // coding is left at its default, false, so a new field in the middle of Options would
        // shift these values.
        jpegtest::Options options;
        bool progressive, adobe, inverted, rgb;
    } cases[] = {
        {"baseline RGB", {3, false, false, 90}, false, false, false, false},
        {"progressive RGB", {3, true, false, 90}, true, false, false, false},
        {"grey", {1, false, false, 90}, false, false, false, false},
        {"Adobe CMYK", {4, false, false, 90}, false, true, true, false},
        {"progressive CMYK", {4, true, false, 90}, true, true, true, false},
        {"RGB without markers", {3, false, true, 90}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither side is a multiple of 8, so a size rounded up to whole blocks would show, and
        // the sides differ, so width and height taken in the wrong order would show too.
        const Bytes jpeg = jpegtest::makeJpeg(37, 21, c.options);
        std::string why;
        const auto header = read(jpeg, &why);
        ASSERT_TRUE(header) << why;
        EXPECT_EQ(header->width, 37);
        EXPECT_EQ(header->height, 21);
        EXPECT_EQ(header->components, c.options.components);
        EXPECT_EQ(header->progressive, c.progressive);
        EXPECT_EQ(header->adobe, c.adobe);
        EXPECT_EQ(header->invertedCmyk(), c.inverted);
        EXPECT_EQ(header->rgbComponents, c.rgb);
    }
}

TEST(JpegHeader, TrailingBytesAfterTheEndMarkerAreHarmless) {
    Bytes jpeg = jpegtest::makeJpeg(16, 16);
    jpeg.insert(jpeg.end(), {'t', 'a', 'i', 'l'});
    EXPECT_TRUE(read(jpeg));
}

TEST(JpegHeader, RefusesWhatReadersCannotDecodeAsItIs) {
    // Offsets inside the segments: SOF  FF C0 len(2) P Y(2) X(2) Nf {C HV Tq}...,
    // SOS  FF DA len(2) Ns {Cs TdTa}..., DHT  FF C4 len(2) TcTh counts(16)...
    const auto sof = [](Bytes& j) { return static_cast<std::size_t>(markerAt(j, 0xC0)); };
    struct Case {
        const char* name;
        // Edits the stream in place at an offset from a marker. For example, SOS + 6 is the first
        // component's TdTa: 0x33 asks for DC and AC tables 3, which libjpeg's default stream does
        // not define. DHT + 5 counts the codes of one bit: 3 is too many, as one bit allows two at
        // most.
        std::function<void(Bytes&)> damage;
        const char* reason;
    } cases[] = {
        {"not JPEG", [](Bytes& j) { j[1] = 0x00; }, "not JPEG"},
        {"end marker missing", [](Bytes& j) { j.resize(j.size() - 2); }, "ends before its end marker"},
        {"cut in its scan", [](Bytes& j) { j.resize(static_cast<std::size_t>(markerAt(j, 0xDA)) + 20); },
         "ends before its end marker"},
        {"12-bit samples", [&](Bytes& j) { j[sof(j) + 4] = 12; }, "other than 8 bits"},
        {"arithmetic coding", [&](Bytes& j) { j[sof(j) + 1] = 0xC9; }, "arithmetic"},
        {"lossless coding", [&](Bytes& j) { j[sof(j) + 1] = 0xC3; }, "lossless"},
        {"two components", [&](Bytes& j) { j[sof(j) + 9] = 2; }, "2 or more than 4"},
        {"height after the scan", [&](Bytes& j) { j[sof(j) + 5] = j[sof(j) + 6] = 0; }, "height"},
        {"sampling factor 0", [&](Bytes& j) { j[sof(j) + 11] = 0x01; }, "sampling factor"},
        {"quantization table 5", [&](Bytes& j) { j[sof(j) + 12] = 5; }, "past 3"},
        {"undefined Huffman table",
         [](Bytes& j) { j[static_cast<std::size_t>(markerAt(j, 0xDA)) + 6] = 0x33; }, "not defined"},
        {"unknown component in a scan",
         [](Bytes& j) { j[static_cast<std::size_t>(markerAt(j, 0xDA)) + 5] = 9; }, "has not"},
        {"segment past the data",
         [](Bytes& j) { j[static_cast<std::size_t>(markerAt(j, 0xDB)) + 2] = 0xFF; }, "runs past"},
        {"overfull Huffman table",
         [](Bytes& j) { j[static_cast<std::size_t>(markerAt(j, 0xC4)) + 5] = 3; }, "more codes"},
        {"second start marker", [](Bytes& j) { j.insert(j.begin() + 2, {0xFF, 0xD8}); }, "start marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stream for each case keeps one damage from hiding another. The default options
        // matter: they give a baseline stream, whose frame marker is the 0xC0 that sof looks for;
        // a progressive one has 0xC2, and markerAt would return -1.
        Bytes jpeg = jpegtest::makeJpeg(40, 24);
        c.damage(jpeg);
        std::string why;
        EXPECT_FALSE(read(jpeg, &why));
        // Refusal alone proves little, since a damaged byte could trip a different check; the
        // reason must contain the words of the fault that was made.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // Null data is refused even with a length that is not zero, and with no place to write the
    // reason.
    EXPECT_FALSE(korvi::readJpegHeader(nullptr, 10, nullptr));
}

}  // namespace
