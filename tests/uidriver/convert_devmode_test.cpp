/*
 * Tests DrvConvertDevMode in its two working modes, conversion between device modes and building a
 * printer's default, and its refusal of other modes. Buffer holds a device mode of chosen sizes
 * with guard bytes behind it, and convert() makes the call with a known last error set before it.
 * Each case then compares the result, the last error, the reported size and the bytes written.
 * Most sizes rest on the driver's own layout of 220 public and 4332 private bytes, 4552 together.
 */
#include "common/driver_devmode.h"
#include "tests/common/store_env.h"
#include "uidriver/entry_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;

namespace {

// Put into the last error before each call; finding it afterwards shows that the call set no error
// of its own.
constexpr DWORD kSentinelError = 0xBADC0DE;

// A device mode of any size in a buffer with room to spare: public part,
// private part, and guard bytes after them.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    // At least a whole DEVMODEW is allocated even for sizes of 0, because the body writes two of
    // its fields. The 64 bytes on top are the guard.
    Buffer(WORD size, WORD extra, std::uint8_t fill)
        : bytes(std::max(std::size_t(size) + extra, sizeof(DEVMODEW)) + 64, fill) {
        dm()->dmSize = size;
        dm()->dmDriverExtra = extra;
    }
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    // The private part begins where dmSize says, not at sizeof(DEVMODEW), so the result moves when
    // dmSize changes.
    std::uint8_t* privatePart() { return bytes.data() + dm()->dmSize; }
};

Buffer driverDefaults() {
    Buffer b(220, 4332, 0);
    BuildDefaultDevmode(*reinterpret_cast<DriverDevmode*>(b.bytes.data()));
    return b;
}

struct Call {
    BOOL result;
    DWORD error;
};

Call convert(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
    SetLastError(kSentinelError);
    BOOL r = DrvConvertDevMode(printer, in, out, size, mode);
    return {r, GetLastError()};
}

TEST(DrvConvertDevMode, Convert) {
    struct Case {
        const char* name;
        std::function<Buffer()> in;     // null: no input device mode
        std::function<Buffer()> out;    // null: no output device mode
        LONG size;
        bool ok;
        LONG sizeAfter;
        std::function<void(Buffer& in, Buffer& out)> check;
    };
    // The defaults with three marks: a driver version that must not be copied, a scale in the
    // public part, and the last of the 4332 private bytes.
    auto ours = [] {
        Buffer b = driverDefaults();
        b.dm()->dmDriverVersion = 0x123;
        b.dm()->dmScale = 77;
        b.privatePart()[4331] = 0x42;
        return b;
    };
    // A target full of 0xEE, so bytes the conversion skips can be told from copied ones. Its own
    // version 0x400 is the one that must survive.
    auto emptyOurs = [] {
        Buffer b(220, 4332, 0xEE);
        b.dm()->dmSpecVersion = 0;
        b.dm()->dmDriverVersion = 0x400;
        return b;
    };
    const Case cases[] = {
        {"same size copies everything but the driver version", ours, emptyOurs, 4552, true, 4552,
         [](Buffer& in, Buffer& out) {
             EXPECT_EQ(out.dm()->dmDriverVersion, 0x400);
             // The source also carries a spec version; the target's was 0 before the call.
             EXPECT_EQ(out.dm()->dmSpecVersion, 0x401);
             EXPECT_EQ(out.dm()->dmScale, 77);
             EXPECT_EQ(std::memcmp(in.privatePart(), out.privatePart(), 4332), 0);
             // Offset 4552 is the first guard byte.
             EXPECT_EQ(out.bytes[4552], 0xEE) << "nothing past the device mode";
         }},
        {"room to spare reports the size used", ours, emptyOurs, 6000, true, 4552, nullptr},
        {"older, smaller source fills only its part",
         [] {
             // Both parts are shorter than the target's, 212 against 220 and 100 against 4332, so
             // each part is cut at its own length.
             Buffer b(212, 100, 0x11);
             b.dm()->dmSpecVersion = 0x400;
             return b;
         },
         emptyOurs, 4552, true, 4552,
         [](Buffer&, Buffer& out) {
             EXPECT_EQ(out.dm()->dmSpecVersion, 0x401);
             // The target keeps its own sizes instead of taking over 212 and 100.
             EXPECT_EQ(out.dm()->dmSize, 220);
             EXPECT_EQ(out.dm()->dmDriverExtra, 4332);
             // Byte 211 is the last public byte of the source and is copied; 212 is past it and
             // keeps the target's fill. The private bytes 99 and 100 mark the same border.
             EXPECT_EQ(out.bytes[211], 0x11);
             EXPECT_EQ(out.bytes[212], 0xEE);
             EXPECT_EQ(out.privatePart()[99], 0x11);
             EXPECT_EQ(out.privatePart()[100], 0xEE);
         }},
        {"larger source is cut to the target's sizes", emptyOurs,
         [] {
             // The target is 188 + 16 = 204 bytes, less than the source in both parts.
             Buffer b(188, 16, 0x22);
             b.dm()->dmDriverVersion = 7;
             return b;
         },
         204, true, 204,
         [](Buffer&, Buffer& out) {
             // Neither the source's 0 nor the 0x2222 left by the fill, so the call itself has to
             // set this value.
             EXPECT_EQ(out.dm()->dmSpecVersion, 0x320);
             EXPECT_EQ(out.dm()->dmDriverVersion, 7);
             EXPECT_EQ(out.dm()->dmSize, 188);
             EXPECT_EQ(out.dm()->dmDriverExtra, 16);
             EXPECT_EQ(out.bytes[204], 0x22) << "nothing past the target";
         }},
        {"output too small", ours, emptyOurs, 4551, false, 4551, nullptr},
        {"no output", ours, nullptr, 4552, false, 4552, nullptr},
        {"no input", nullptr, emptyOurs, 4552, false, 4552, nullptr},
        {"input of unknown size and version 0",
         [] {
             Buffer b(200, 0, 0);
             b.dm()->dmSpecVersion = 0;
             return b;
         },
         emptyOurs, 4552, false, 4552, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing device mode still needs a Buffer object here, but the call below gets a null
        // pointer in its place.
        Buffer in = c.in ? c.in() : Buffer(0, 0, 0);
        Buffer out = c.out ? c.out() : Buffer(0, 0, 0);
        // A refused conversion must leave the output exactly as it was, guard bytes included.
        const std::vector<std::uint8_t> outBefore = out.bytes;
        LONG size = c.size;
        Call call = convert(nullptr, c.in ? in.dm() : nullptr, c.out ? out.dm() : nullptr, &size, CDM_CONVERT);
        EXPECT_EQ(call.result, c.ok ? TRUE : FALSE);
        // On success the size comes back as the bytes used, 6000 becoming 4552; on failure it
        // stays as given.
        EXPECT_EQ(size, c.sizeAfter);
        if (c.ok) {
            EXPECT_EQ(call.error, kSentinelError);
            if (c.check) c.check(in, out);
        } else {
            EXPECT_EQ(call.error, DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(out.bytes, outBefore);
        }
    }
}

class DriverDefault : public ::testing::Test {
protected:
    pooltest::ScratchStore store;
    // A WString because the entry point takes a writable name.
    WString printer = UTF16("VelmoPDF Pro");
};

TEST_F(DriverDefault, SizesAndPrinters) {
    struct Case {
        const char* name;
        bool withOutput;
        LONG size;
        const WCHAR* printer;
        BOOL result;
        DWORD error;
    };
    const Case cases[] = {
        {"220 bytes are too few", true, 220, UTF16("VelmoPDF Pro"), FALSE, ERROR_INSUFFICIENT_BUFFER},
        {"no output asks for the size", false, 9000, UTF16("VelmoPDF Pro"), FALSE, ERROR_INSUFFICIENT_BUFFER},
        {"exactly the size", true, 4552, UTF16("VelmoPDF Pro"), TRUE, kSentinelError},
        {"more than the size", true, 5000, UTF16("VelmoPDF Pro"), TRUE, kSentinelError},
        {"unknown printer", true, 4552, UTF16("Elsewhere"), FALSE, kSentinelError},
    };
    // What the driver builds by itself, without asking for a stored default.
    Buffer expected = driverDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer out(220, 4332, 0xEE);
        WString name(c.printer);
        LONG size = c.size;
        Call call = convert(name.data(), nullptr, c.withOutput ? out.dm() : nullptr, &size, CDM_DRIVER_DEFAULT);
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.error, c.error);
        // The needed size is reported in every case, even for an unknown printer, where the last
        // error is left alone.
        EXPECT_EQ(size, 4552);
        if (c.result) {
            EXPECT_EQ(std::memcmp(out.bytes.data(), expected.bytes.data(), 4552), 0);
        }
    }
}

TEST_F(DriverDefault, UnreadableStoredDefaultFails) {
    // A folder in the place of the stored device mode: the path exists but cannot be read as a
    // file.
    std::filesystem::create_directories(store.devmodeFile());
    Buffer out(220, 4332, 0xEE);
    const std::vector<std::uint8_t> before = out.bytes;
    LONG size = 4552;
    EXPECT_FALSE(convert(printer.data(), nullptr, out.dm(), &size, CDM_DRIVER_DEFAULT).result);
    // The failure must not leave a half-written default in the caller's buffer.
    EXPECT_EQ(out.bytes, before);
}

TEST(DrvConvertDevMode, OtherModesAndMissingSize) {
    // Input and output are both usable, so only the mode or the missing size can cause the
    // refusal.
    Buffer in = driverDefaults();
    Buffer out(220, 4332, 0);
    LONG size = 4552;
    struct Case {
        const char* name;
        DWORD mode;
        LONG* size;
        DWORD error;
    };
    const Case cases[] = {
        {"no size pointer", CDM_CONVERT, nullptr, ERROR_INVALID_PARAMETER},
        {"no size pointer for the default", CDM_DRIVER_DEFAULT, nullptr, ERROR_INVALID_PARAMETER},
        {"conversion to the 3.51 form", CDM_CONVERT351, &size, ERROR_INVALID_PARAMETER},
        {"unknown mode sets no error", 3, &size, kSentinelError},
        {"mode 0 sets no error", 0, &size, kSentinelError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call = convert(nullptr, in.dm(), out.dm(), c.size, c.mode);
        EXPECT_FALSE(call.result);
        EXPECT_EQ(call.error, c.error);
    }
    // Shared by the cases that pass a size, so this one check shows that none of them changed it.
    EXPECT_EQ(size, 4552);
}

}  // namespace
