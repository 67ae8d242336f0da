/*
 * Asks DrvDeviceCapabilities each question twice, without and with an output buffer, and expects
 * the same return value both times. The answer lands in an Output filled beforehand with a marker
 * byte, so that the test can read typed values from its start and prove that the rest was left
 * alone. A table holds the expected return value, the size of the answer and an optional check of
 * its content. A second test covers DevQueryPrintEx.
 */
#include "uidriver/entry_points.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kUntouched = 0xCD;

// A buffer far larger than any answer, so that writes past the answer show.
struct Output {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(16384, kUntouched);
    template <typename T>
    T at(std::size_t index) const {
        // Copied out, because the byte buffer holds no objects of type T to refer to.
        T v;
        std::memcpy(&v, bytes.data() + index * sizeof(T), sizeof(T));
        return v;
    }
    // The zero-terminated UTF-16 text at character `index`.
    std::string text(std::size_t index) const {
        // Each unit is cut to one char, which is enough for the ASCII names expected here.
        std::string s;
        for (std::uint16_t c; (c = at<std::uint16_t>(index)) != 0; ++index) s.push_back(static_cast<char>(c));
        return s;
    }
    bool untouchedFrom(std::size_t byte) const {
        for (std::size_t i = byte; i < bytes.size(); ++i)
            if (bytes[i] != kUntouched) return false;
        return true;
    }
};

// Device, port and device mode are all null, so the answers cannot depend on them.
DWORD ask(WORD capability, void* output) {
    return DrvDeviceCapabilities(nullptr, nullptr, capability, output, nullptr);
}

TEST(DrvDeviceCapabilities, Answers) {
    struct Case {
        WORD capability;
        DWORD result;
        // Kept apart from the result, which often counts entries: 42 papers of 2 bytes each make
        // 84. DC_FILEDEPENDENCIES returns 0 and still writes the 2 bytes of an empty string.
        std::size_t bytesWritten;                    // with an output buffer
        std::function<void(const Output&)> check;   // what was written
    };
    const Case cases[] = {
        {DC_FIELDS, 0x14E1F, 0, nullptr},
        {DC_PAPERS, 42, 84,
         [](const Output& o) {
             EXPECT_EQ(o.at<WORD>(0), 1);
             EXPECT_EQ(o.at<WORD>(2), 9);
             EXPECT_EQ(o.at<WORD>(34), 35);
             EXPECT_EQ(o.at<WORD>(41), 0);
         }},
        {DC_PAPERSIZE, 42, 42 * 8,
         [](const Output& o) {
             // Each paper is a POINT of two LONGs in tenths of a millimetre, 8 bytes: width at 2 *
             // i, height at 2 * i + 1. 2159 by 2794 is 215.9 by 279.4 mm.
             EXPECT_EQ(o.at<LONG>(0), 2159);
             EXPECT_EQ(o.at<LONG>(1), 2794);
             EXPECT_EQ(o.at<LONG>(2 * 8), 4318);  // Ledger is wider than long
             EXPECT_EQ(o.at<LONG>(2 * 8 + 1), 2794);
             EXPECT_EQ(o.at<LONG>(2 * 41), 2100);
             EXPECT_EQ(o.at<LONG>(2 * 41 + 1), 2970);
         }},
        {DC_MINEXTENT, 0, 0, nullptr},
        {DC_MAXEXTENT, DWORD(-1), 0, nullptr},
        {DC_BINS, 1, 2, [](const Output& o) { EXPECT_EQ(o.at<WORD>(0), 256); }},
        {DC_DUPLEX, 0, 0, nullptr},
        {DC_SIZE, 220, 0, nullptr},
        {DC_EXTRA, 4332, 0, nullptr},
        {DC_VERSION, 0x401, 0, nullptr},
        {DC_DRIVER, 0x400, 0, nullptr},
        {DC_BINNAMES, 1, 48, [](const Output& o) { EXPECT_EQ(o.text(0), "AUTO"); }},
        {DC_ENUMRESOLUTIONS, 5, 40,
         [](const Output& o) {
             // Five pairs of horizontal and vertical resolution, 5 * 8 = 40 bytes.
             const LONG expected[] = {150, 150, 300, 300, 600, 600, 1200, 1200, 2400, 2400};
             for (int i = 0; i < 10; ++i) EXPECT_EQ(o.at<LONG>(i), expected[i]) << i;
         }},
        {DC_FILEDEPENDENCIES, 0, 2, [](const Output& o) { EXPECT_EQ(o.text(0), ""); }},
        {DC_TRUETYPE, 6, 0, nullptr},
        {DC_PAPERNAMES, 42, 42 * 128,
         [](const Output& o) {
             EXPECT_EQ(o.text(0), "Letter");
             // Names stand in slots of 64 characters, 128 bytes, so the name of paper i begins at
             // character 64 * i.
             EXPECT_EQ(o.text(64 * 39), "FanfoldSTDGerman");
             EXPECT_EQ(o.text(64 * 41), "User Define");
             EXPECT_EQ(o.at<WORD>(64 * 41 + 63), 0);  // slots are zero-filled
         }},
        {DC_ORIENTATION, 90, 0, nullptr},
        {DC_COPIES, 1, 0, nullptr},
        {0, DWORD(-1), 0, nullptr},
        {19, DWORD(-1), 0, nullptr},
        {DC_COLORDEVICE, DWORD(-1), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capability);
        EXPECT_EQ(ask(c.capability, nullptr), c.result);
        // A fresh buffer for each case, so that one answer cannot hide what the next one writes.
        Output out;
        EXPECT_EQ(ask(c.capability, out.bytes.data()), c.result);
        if (c.check) c.check(out);
        // For DC_PAPERS the bytes from 84 on must still hold the marker.
        EXPECT_TRUE(out.untouchedFrom(c.bytesWritten)) << "written past the answer";
        if (c.bytesWritten == 0) {
            EXPECT_TRUE(out.untouchedFrom(0)) << "nothing is written";
        }
    }
}

TEST(DevQueryPrintEx, EveryJobMayPrint) {
    // A null pointer is accepted as well as a filled structure.
    EXPECT_TRUE(DevQueryPrintEx(nullptr));
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(DevQueryPrintEx(&info));
}

}  // namespace
