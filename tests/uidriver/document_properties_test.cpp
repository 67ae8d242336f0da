/*
 * Drives DrvDocumentProperties, DrvDocumentPropertySheets and DrvAdvancedDocumentProperties
 * without a window or a property sheet host. The fixture stores a landscape printer default, and
 * the caller's record differs from it in scale, paper and compression, so the bytes that come out
 * show which sources were used. Output goes to a guarded buffer that is compared whole, either
 * with an expected record or with the fill it started with. The read-failure tests rely on SetUp
 * having stored the default first, since they then replace that file with a directory.
 */
#include "common/driver_devmode.h"
#include "platform/spooler.h"
#include "tests/common/pool_fixture.h"
#include "tests/common/store_env.h"
#include "uidriver/entry_points.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::MergeDevmode;
using velmocommon::kDriverDevmodeSize;

namespace {

using pooltest::defaults;

constexpr std::uint8_t kUntouched = 0xEE;

// A caller's device mode that changes the scale and the paper, and carries a
// private part of ours with a different compression.
DriverDevmode callerDevmode() {
    DriverDevmode dm = defaults();
    // Assigned rather than added to, so scale and paper are the only public fields marked as set,
    // although the others still hold default values.
    dm.dm.dmFields = DM_SCALE | DM_PAPERSIZE;
    dm.dm.dmScale = 50;
    dm.dm.dmPaperSize = 11;
    dm.settings.colorCompression = 3;
    return dm;
}

// One row of a mode table. The expected pointer refers to a record owned by the test or the
// fixture, which must outlive the table.
struct ModeCase {
    const char* name;
    DWORD mode;
    bool withOutput;
    LONG result;
    const DriverDevmode* expected;  // null: the output is not touched
};

class DocumentProperties : public ::testing::Test {
protected:
    void SetUp() override {
        DriverDevmode stored = defaults();
        // Built-in defaults are portrait, so an entry point that skipped the stored record would
        // fail the comparison on orientation.
        stored.dm.dmOrientation = 2;
        printer_ = platform::openPrinter(UTF16("VelmoPDF Pro"));
        ASSERT_NE(printer_, nullptr);
        ASSERT_TRUE(platform::writePrinterDevmode(printer_, stored.dm));
        storedDefault = stored;
    }
    void TearDown() override { platform::closePrinter(printer_); }

    // Being a member, it exists before SetUp opens the printer and is destroyed after TearDown has
    // closed it.
    pooltest::ScratchStore store;
    HANDLE printer_ = nullptr;
    DriverDevmode storedDefault{};
    // The caller's output buffer, with guard bytes after the device mode.
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kDriverDevmodeSize + 64, kUntouched);
    DEVMODEW* outDm() { return reinterpret_cast<DEVMODEW*>(out.data()); }
    std::vector<std::uint8_t> untouched() const { return std::vector<std::uint8_t>(out.size(), kUntouched); }
    // Compares as a full buffer: the record, then 64 fill bytes, so writing past the record fails
    // the test too.
    std::vector<std::uint8_t> written(const DriverDevmode& dm) const {
        std::vector<std::uint8_t> v = untouched();
        std::memcpy(v.data(), &dm, sizeof dm);
        return v;
    }
};

TEST_F(DocumentProperties, ModesWithoutAWindow) {
    DriverDevmode in = callerDevmode();
    DriverDevmode merged = storedDefault;
    // The expectation comes from the real merge function, so the table checks which inputs get
    // merged and not the merge rules themselves.
    MergeDevmode(&in.dm, merged);
    const ModeCase cases[] = {
        {"mode 0 asks for the size", 0, true, 4552, nullptr},
        {"no output asks for the size", DM_OUT_BUFFER, false, 4552, nullptr},
        {"in and out buffers merge into the printer default", DM_OUT_BUFFER | DM_IN_BUFFER, true, IDOK, &merged},
        {"out buffer alone gives the printer default", DM_OUT_BUFFER, true, IDOK, &storedDefault},
        {"update without copy also writes", DM_UPDATE, true, IDOK, &storedDefault},
        {"prompting shows nothing and writes nothing", DM_IN_PROMPT, true, IDOK, nullptr},
        {"prompt wins over the buffers", DM_IN_PROMPT | DM_OUT_BUFFER | DM_IN_BUFFER, true, IDOK, nullptr},
        {"in buffer alone writes nothing", DM_IN_BUFFER, true, IDOK, nullptr},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is shared by all rows; without the refill, a row that writes nothing would
        // see the previous row's record.
        std::fill(out.begin(), out.end(), kUntouched);
        // The input is passed in every row, even without DM_IN_BUFFER, which shows that the flag
        // and not the pointer decides about merging.
        LONG r = DrvDocumentProperties(nullptr, printer_, nullptr, c.withOutput ? outDm() : nullptr, &in.dm, c.mode);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out, c.expected ? written(*c.expected) : untouched());
    }
}

TEST_F(DocumentProperties, UnreadablePrinterDefaultCancels) {
    std::filesystem::remove(store.devmodeFile());
    // With a directory at that path the default exists but cannot be read as a file, which differs
    // from having no stored default.
    std::filesystem::create_directory(store.devmodeFile());
    DriverDevmode in = callerDevmode();
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, outDm(), &in.dm, DM_OUT_BUFFER | DM_IN_BUFFER),
              IDCANCEL);
    EXPECT_EQ(out, untouched());
}

TEST_F(DocumentProperties, PropertySheetsWithoutAHost) {
    DriverDevmode in = callerDevmode();
    DriverDevmode merged = storedDefault;
    MergeDevmode(&in.dm, merged);
    const ModeCase cases[] = {
        {"mode 0", 0, true, 4552, nullptr},
        {"no output", DM_COPY, false, 4552, nullptr},
        {"neither update nor copy", DM_MODIFY, true, 1, nullptr},
        {"copy with modify merges", DM_COPY | DM_MODIFY, true, 1, &merged},
        {"copy without modify", DM_COPY, true, 1, &storedDefault},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(out.begin(), out.end(), kUntouched);
        DOCUMENTPROPERTYHEADER h{};
        h.cbSize = sizeof h;
        h.hPrinter = printer_;
        h.pdmIn = &in.dm;
        h.pdmOut = c.withOutput ? outDm() : nullptr;
        h.fMode = c.mode;
        EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), c.result);
        // The size is reported in every row, including those that write no record.
        EXPECT_EQ(h.cbOut, 4552u);
        EXPECT_EQ(out, c.expected ? written(*c.expected) : untouched());
    }
    // Clears any earlier error, so the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(DocumentProperties, PropertySheetsReadFailureGivesZero) {
    std::filesystem::remove(store.devmodeFile());
    std::filesystem::create_directory(store.devmodeFile());
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof h;
    h.hPrinter = printer_;
    h.pdmOut = outDm();
    h.fMode = DM_COPY;
    // A failed read gives 0, distinct from the -1 for a null header.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), 0);
    EXPECT_EQ(out, untouched());
}

TEST_F(DocumentProperties, AdvancedPropertiesChangeNothing) {
    DriverDevmode in = callerDevmode();
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, nullptr, nullptr, &in.dm), 4552);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, nullptr, outDm(), &in.dm), 1);
    EXPECT_EQ(out, untouched());
}

}  // namespace
