// The driver's answers about JPEG and PNG sources, on every build (under
// wine64 too: they need none of the graphics engine's services): the
// capability bits, the graphics engine's DrvQueryDeviceSupport and the
// CHECKJPEGFORMAT and CHECKPNGFORMAT escapes with their support query.
#include "gfxdriver/device_caps.h"
#include "gfxdriver/picture_support.h"
#include "tests/engine/jpeg_fixtures.h"
#include "tests/engine/png_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvipdf;  // the driver's internals under test

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PictureSupport, TheDeviceSaysItTakesJpegAndPngSources) {
    const DEVINFO info = makeDevInfo(nullptr);
    // Compared for equality, not by mask, so a further capability bit fails the test until it is
    // added here on purpose.
    EXPECT_EQ(info.flGraphicsCaps2, GCAPS2_JPEGSRC | GCAPS2_PNGSRC);
    EXPECT_EQ(info.flGraphicsCaps, 0x211Fu) << "the other capabilities stay as they were";
}

// The two flags are separate because each source is put to both checks. With both false, neither
// format may accept it.
struct Source {
    const char* name;
    Bytes data;
    bool jpeg;  // taken as a JPEG source
    bool png;   // taken as a PNG source
};

std::vector<Source> sources() {
    Bytes arithmetic = jpegtest::makeJpeg(32, 32);
    // Changes the second byte of the frame header's marker from C0 to C9, which declares
    // arithmetic coding. The file is otherwise the same baseline JPEG, so only the marker can
    // cause the refusal.
    arithmetic[static_cast<std::size_t>(jpegtest::markerAt(arithmetic, 0xC0)) + 1] = 0xC9;
    const Bytes png = pngtest::makePng({12, 7, 8, 6, false});
    Bytes badCrc = png;
    // The PNG signature takes 8 bytes, the header chunk's length and type 8 more and its data 13,
    // so its checksum occupies bytes 29 to 32. Flipping a bit of byte 30 spoils the checksum and
    // leaves the header's values intact.
    badCrc[30] ^= 0x40;
    return {
        {"baseline JPEG", jpegtest::makeJpeg(40, 30), true, false},
        {"progressive CMYK JPEG", jpegtest::makeJpeg(40, 30, {4, true, false, 80}), true, false},
        {"grey JPEG", jpegtest::makeJpeg(40, 30, {1, false, false, 80}), true, false},
        {"arithmetic-coded JPEG", arithmetic, false, false},
        {"JPEG cut short", Bytes(arithmetic.begin(), arithmetic.begin() + 200), false, false},
        {"PNG with alpha", png, false, true},
        {"interlaced 2-bit PNG", pngtest::makePng({9, 9, 2, 0, true}), false, true},
        {"PNG whose header checksum is wrong", badCrc, false, false},
        {"noise", Bytes(300, 0x33), false, false},
    };
}

TEST(PictureSupport, TheGraphicsEngineIsToldWhatTheEngineCanDraw) {
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.name);
        // The entry point takes a non-const pointer, hence the cast.
        auto* data = const_cast<std::uint8_t*>(s.data.data());
        const auto size = static_cast<ULONG>(s.data.size());
        EXPECT_EQ(DrvQueryDeviceSupport(nullptr, nullptr, nullptr, QDS_CHECKJPEGFORMAT, size, data, 0, nullptr),
                  s.jpeg ? TRUE : FALSE);
        EXPECT_EQ(DrvQueryDeviceSupport(nullptr, nullptr, nullptr, QDS_CHECKPNGFORMAT, size, data, 0, nullptr),
                  s.png ? TRUE : FALSE);
        // A query that is neither of the two checks gets FALSE, even for data that one of them
        // accepts.
        EXPECT_EQ(DrvQueryDeviceSupport(nullptr, nullptr, nullptr, 7, size, data, 0, nullptr), FALSE);
    }
    // A size without data must be refused before anything is read.
    EXPECT_EQ(DrvQueryDeviceSupport(nullptr, nullptr, nullptr, QDS_CHECKJPEGFORMAT, 100, nullptr, 0, nullptr), FALSE);
}

TEST(PictureSupport, TheChecksAnswerInTheirOutput) {
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.name);
        for (const ULONG code : {CHECKJPEGFORMAT, CHECKPNGFORMAT}) {
            // The filler values differ from both 0 and 1, so an answer or a result that was never
            // written cannot pass for a real one.
            DWORD out = 0xCDCDCDCD;
            ULONG result = 99;
            // Three answers are kept apart: the return value says the escape was handled, result
            // is the escape's own return, and out tells whether the picture can be drawn. A
            // refused picture therefore still gives result 1, with 0 in out.
            ASSERT_TRUE(
                pictureEscape(code, static_cast<ULONG>(s.data.size()), s.data.data(), sizeof out, &out, result));
            EXPECT_EQ(result, 1u) << "the escape itself succeeds";
            EXPECT_EQ(out, (code == CHECKJPEGFORMAT ? s.jpeg : s.png) ? 1u : 0u);
        }
    }
}

// The asked code is read from the input, low byte first: 17 10 00 00 is 0x1017, or 4119,
// CHECKJPEGFORMAT. Two bytes are enough, one is not. Codes other than the two checks are reported
// as not handled, the support query's own code 8 included.
TEST(PictureSupport, TheSupportQueryNamesTheTwoChecksOnly) {
    const struct {
        const char* name;
        ULONG code;
        ULONG inputSize;
        std::vector<std::uint8_t> input;
        bool handled;
        ULONG result;
    } cases[] = {
        {"JPEG check, as a DWORD", QUERYESCSUPPORT, 4, {0x17, 0x10, 0, 0}, true, 1},
        {"PNG check, as a WORD", QUERYESCSUPPORT, 2, {0x18, 0x10}, true, 1},
        {"the support query itself", QUERYESCSUPPORT, 4, {8, 0, 0, 0}, false, 0},
        {"encapsulated PostScript", QUERYESCSUPPORT, 4, {0x14, 0x10, 0, 0}, false, 0},
        {"a private escape", QUERYESCSUPPORT, 4, {1, 0, 1, 0}, false, 0},
        {"a query of one byte", QUERYESCSUPPORT, 1, {0x17}, false, 0},
        {"a check without room for its answer", CHECKJPEGFORMAT, 4, {1, 2, 3, 4}, true, 0},
        {"another escape", 4121, 4, {1, 2, 3, 4}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG result = 99;
        DWORD out = 0;
        const bool handled = pictureEscape(c.code, c.inputSize, c.input.data(),
                                           c.code == CHECKJPEGFORMAT ? 2 : sizeof out, &out, result);
        EXPECT_EQ(handled, c.handled);
        // The result is compared only for handled escapes, so its value is left open for the
        // others.
        if (handled) {
            EXPECT_EQ(result, c.result);
        }
    }
}

}  // namespace
