// The printer's stored default device mode through the host's spooler store.
#include "common/driver_devmode.h"
#include "common/string_pool.h"
#include "platform/files.h"
#include "platform/spooler.h"
#include "pool_fixture.h"
#include "store_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using velmocommon::DriverDevmode;
using velmocommon::LoadPrinterDevmode;
using velmocommon::PoolEntry;
using velmocommon::setPoolString;

using namespace pooltest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The printer's name is also the name of its folder in the store.
const WString kPrinter = UTF16("VelmoPDF Pro");

// The printer, closed at the end of the scope.
struct OpenPrinter {
    HANDLE handle;
    explicit OpenPrinter(const WString& name = kPrinter) : handle(platform::openPrinter(name)) {}
    // Runs for a failed open too, so closePrinter gets a null handle from the refused names in the
    // first test.
    ~OpenPrinter() { platform::closePrinter(handle); }
};

TEST(PrinterStore, DefaultPrinterExistsOnFirstUse) {
    // Declared before the printer here and in the tests below: objects are destroyed in reverse
    // order, so the printer is closed before its store goes away.
    ScratchStore store;
    OpenPrinter printer;
    ASSERT_NE(printer.handle, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(store.printerFolder()));
    EXPECT_EQ(OpenPrinter(UTF16("Another Printer")).handle, nullptr);
    // A name becomes a folder name in the store, so '..' would lead out of the printers' folder
    // and an empty name would mean that folder itself.
    EXPECT_EQ(OpenPrinter(UTF16("..")).handle, nullptr);
    EXPECT_EQ(OpenPrinter(UTF16("")).handle, nullptr);
}

TEST(PrinterStore, FolderFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> home;  // VELMOPDF_HOME in the scratch folder
        std::optional<std::string> xdg;   // XDG_DATA_HOME in the scratch folder ("relative" as it is)
        std::string expected;             // the store, in the scratch folder
    };
    // Together the cases give the order of choice: the own variable, then the data home with
    // 'velmopdf' added, then the home folder. A variable that is empty or relative counts as not
    // given and the next one is tried.
    const Case cases[] = {
        {"own variable first", "own", "xdg", "own"},
        {"data home", std::nullopt, "xdg", "xdg/velmopdf"},
        {"empty own variable", "", "xdg", "xdg/velmopdf"},
        {"relative data home is ignored", std::nullopt, "relative", "home/.local/share/velmopdf"},
        {"home fallback", std::nullopt, std::nullopt, "home/.local/share/velmopdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDir dir;
        ScopedEnv env;
        const std::string root = dir.path() + "/";
        // Set in each case, so that even the fallback stays inside the scratch folder and no test
        // touches the user's real store.
        env.set("HOME", root + "home");
        // An empty value is passed on empty. Joined to the root it would become a usable path, and
        // the case would no longer test what its name says.
        env.set("VELMOPDF_HOME",
                c.home ? std::optional<std::string>(c.home->empty() ? "" : root + *c.home) : std::nullopt);
        env.set("XDG_DATA_HOME",
                c.xdg ? std::optional<std::string>(*c.xdg == "relative" ? *c.xdg : root + *c.xdg) : std::nullopt);
        OpenPrinter printer;
        ASSERT_NE(printer.handle, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(root + c.expected + "/printers/VelmoPDF Pro"));
    }
}

TEST(LoadPrinterDevmode, StoredRecords) {
    struct Case {
        const char* name;
        // Runs after the printer has been opened, when the folder for the record exists.
        std::function<void(const ScratchStore&)> store;  // what is in the store
        std::function<void(DriverDevmode&)> expected;    // changes to the defaults
    };
    auto storeBytes = [](const ScratchStore& s, const std::string& bytes) { writeFile(s.devmodeFile(), bytes); };
    auto recordText = [](const DriverDevmode& dm) {
        return std::string(reinterpret_cast<const char*>(&dm), sizeof dm);
    };
    const Case cases[] = {
        {"nothing stored gives the defaults", [](const ScratchStore&) {}, [](DriverDevmode&) {}},
        {"a record of ours is taken whole",
         [&](const ScratchStore& s) {
             DriverDevmode dm = defaults();
             dm.dm.dmScale = 55;
             setPoolString(dm.settings, PoolEntry::OutputFolder, UTF16("/tmp/out"));
             storeBytes(s, recordText(dm));
         },
         [](DriverDevmode& dm) {
             dm.dm.dmScale = 55;
             setPoolString(dm.settings, PoolEntry::OutputFolder, UTF16("/tmp/out"));
         }},
        {"another driver's record gives the defaults",
         [&](const ScratchStore& s) {
             DriverDevmode dm = defaults();
             // 220 public and 100 private bytes make the 320 that are stored, so this record is
             // complete by its own header. It is refused for its private size and not for being
             // cut.
             dm.dm.dmDriverExtra = 100;
             dm.dm.dmScale = 55;
             storeBytes(s, recordText(dm).substr(0, 320));
         },
         [](DriverDevmode&) {}},
        {"a cut record gives the defaults",
         [&](const ScratchStore& s) {
             DriverDevmode dm = defaults();
             dm.dm.dmScale = 55;
             // The header still promises 4552 bytes but only 1000 are there. The scale of 55 lies
             // within them, so a loader that took what it could get would be caught.
             storeBytes(s, recordText(dm).substr(0, 1000));
         },
         [](DriverDevmode&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchStore store;
        OpenPrinter printer;
        ASSERT_NE(printer.handle, nullptr);
        c.store(store);
        DriverDevmode expected = defaults();
        c.expected(expected);
        DriverDevmode out;
        // Fills the record with a pattern no default has throughout, so a byte that loading
        // forgets to write differs from the expected record.
        std::memset(&out, 0xCC, sizeof out);
        ASSERT_TRUE(LoadPrinterDevmode(printer.handle, out));
        EXPECT_EQ(recordBytes(out), recordBytes(expected));
    }
}

TEST(LoadPrinterDevmode, UnreadableStoreLeavesTheRecord) {
    ScratchStore store;
    OpenPrinter printer;
    ASSERT_NE(printer.handle, nullptr);
    // A missing or unsuitable record counts as success and gives the defaults, but a record that
    // cannot be read is a failure, and the caller's record must then stay as it was.
    std::filesystem::create_directory(store.devmodeFile());  // a folder cannot be read as a record
    DriverDevmode out;
    std::memset(&out, 0xCC, sizeof out);
    const Bytes before = recordBytes(out);
    EXPECT_FALSE(LoadPrinterDevmode(printer.handle, out));
    EXPECT_EQ(recordBytes(out), before);
}

TEST(PrinterStore, WriteReplacesTheRecordWholeOrNotAtAll) {
    ScratchStore store;
    OpenPrinter printer;
    ASSERT_NE(printer.handle, nullptr);
    DriverDevmode first = defaults();
    first.dm.dmScale = 42;
    // Only the public part is passed, yet all 4552 bytes reach the file: the private part is read
    // from the memory behind it. The argument therefore has to be the dm of a whole record.
    ASSERT_TRUE(platform::writePrinterDevmode(printer.handle, first.dm));
    EXPECT_TRUE(readFile(store.devmodeFile()) == std::string(reinterpret_cast<const char*>(&first), sizeof first));
    // The record may hold document passwords.
    using std::filesystem::perms;
    // The mask keeps the nine read, write and execute bits, so that special bits such as
    // set-group-ID do not disturb the comparison.
    auto permissions = [](const std::string& path) { return std::filesystem::status(path).permissions() & perms::all; };
    EXPECT_EQ(permissions(store.devmodeFile()), perms::owner_read | perms::owner_write);
    EXPECT_EQ(permissions(store.printerFolder()), perms::owner_all);

    // A write that cannot lock the record fails and keeps the old record.
    for (const auto& entry : std::filesystem::directory_iterator(store.printerFolder()))
        EXPECT_EQ(entry.path().filename(), "devmode") << "no temporary file is left behind";
    // A folder with the lock file's name stands in the way, so the lock cannot be taken. The
    // second record has scale 100 and the first 42, so a write that went through regardless would
    // show.
    std::filesystem::create_directory(store.devmodeFile() + ".~velmo.lock");
    DriverDevmode second = defaults();
    EXPECT_FALSE(platform::writePrinterDevmode(printer.handle, second.dm));
    EXPECT_TRUE(readFile(store.devmodeFile()) == std::string(reinterpret_cast<const char*>(&first), sizeof first));
}

}  // namespace
