// platform/win32's spooler calls against a real spooler (Wine's): a printer
// of the test's own, with Wine's PostScript driver standing in for ours,
// stores and gives back the driver's whole device mode.
#include "platform/spooler.h"

#include <gtest/gtest.h>

#include <winspool.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A printer with a name no concurrent test process uses, removed at the end.
class TestPrinter {
public:
    TestPrinter() : name_(UTF16("VelmoPDF Test ") + std::to_wstring(::GetCurrentProcessId())) {
        WCHAR driverFile[] = UTF16("C:\\windows\\system32\\wineps.drv");
        WCHAR driverName[] = UTF16("VelmoPDF Test Driver");
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = driverName;
        driver.pDriverPath = driver.pDataFile = driver.pConfigFile = driverFile;
        // Adding the driver again is harmless.
        ::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
        WCHAR port[] = UTF16("FILE:"), processor[] = UTF16("WinPrint"), datatype[] = UTF16("RAW");
        PRINTER_INFO_2W info{};
        info.pPrinterName = name_.data();
        info.pPortName = port;
        info.pDriverName = driverName;
        info.pPrintProcessor = processor;
        info.pDatatype = datatype;
        added_ = ::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    }
    ~TestPrinter() {
        if (!added_) return;
        ::DeletePrinter(added_);
        ::ClosePrinter(added_);
    }
    bool added() const { return added_ != nullptr; }
    const WString& name() const { return name_; }

private:
    WString name_;
    HANDLE added_ = nullptr;
};

// A device mode with a private part, every byte of which says where it is.
// The spooler names the printer in dmDeviceName, as the drivers do.
std::vector<std::uint8_t> devmode(const WString& printer, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(sizeof(DEVMODEW) + 4332);
    for (std::size_t i = sizeof(DEVMODEW); i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    DEVMODEW dm{};
    printer.copy(dm.dmDeviceName, 31);
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = 4332;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
}

TEST(Spooler, StoresAndGivesBackTheWholeDevmode) {
    TestPrinter printer;
    ASSERT_TRUE(printer.added()) << "Wine's spooler refused the test printer: " << ::GetLastError();
    HANDLE h = platform::openPrinter(printer.name(), true);
    ASSERT_NE(h, nullptr);
    for (std::uint8_t seed : {1, 2}) {
        SCOPED_TRACE(seed);
        const std::vector<std::uint8_t> stored = devmode(printer.name(), seed);
        ASSERT_TRUE(platform::writePrinterDevmode(h, *reinterpret_cast<const DEVMODEW*>(stored.data())));
        std::vector<std::uint8_t> read;
        ASSERT_EQ(platform::readPrinterDevmode(h, read), platform::StoredDevmode::Found);
        ASSERT_EQ(read.size(), stored.size());
        // The name up to its end, then every byte after it. (Wine keeps the
        // record in the 8-bit form, and what follows the name's end within
        // its 32 characters does not survive the conversion back.)
        const auto* back = reinterpret_cast<const DEVMODEW*>(read.data());
        EXPECT_EQ(WString(back->dmDeviceName), printer.name());
        constexpr std::size_t afterName = offsetof(DEVMODEW, dmSpecVersion);
        std::size_t at = afterName;
        while (at < read.size() && read[at] == stored[at]) ++at;
        EXPECT_EQ(at, read.size()) << "the device mode came back changed from byte " << at;
    }
    platform::closePrinter(h);
}

TEST(Spooler, UnknownPrinterDoesNotOpen) {
    EXPECT_EQ(platform::openPrinter(UTF16("No Such Printer")), nullptr);
    EXPECT_EQ(platform::openPrinter(UTF16("")), nullptr);
    platform::closePrinter(nullptr);
}

}  // namespace
