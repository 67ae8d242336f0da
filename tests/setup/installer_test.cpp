// The installer's steps over a recording stand-in of the spooler: every call
// with every member of the records it passes, in order, and a small model of
// the spooler's state so that the exit code has something to check.
#include "setup/installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using setup::Action;
using setup::LookedUpCall;

// Made-up handle values that are compared but not dereferenced. They differ so that a recorded
// call shows which of the two was passed.
HANDLE const kPrinter = reinterpret_cast<HANDLE>(0x10);
HANDLE const kToken = reinterpret_cast<HANDLE>(0x20);

// A null member is written as the word null, so that it looks different from an empty string in a
// recorded call.
std::string text(const char* s) { return s ? std::string(s) : "null"; }

// Anything but the two handles above, a null one included, becomes "unknown handle", so a step
// given the wrong handle fails the comparison of the calls.
std::string handle(HANDLE h) { return h == kPrinter ? "printer" : h == kToken ? "token" : "unknown handle"; }

// A double-NUL-terminated list as "[a, b]".
std::string list(const char* s) {
    if (!s) return "null";
    std::string out = "[";
    // Adding one to the length steps over each string's own NUL; the loop ends at the empty string
    // that closes the list. The size exceeds 1 once a name follows the bracket, so "a\0b\0\0"
    // gives [a, b] and an empty list gives [].
    for (; *s; s += std::strlen(s) + 1) out += std::string(out.size() > 1 ? ", " : "") + s;
    return out + "]";
}

bool sameIgnoringCase(std::string a, std::string b) {
    auto lower = [](std::string s) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char above 0x7F can be.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    return lower(a) == lower(b);
}

// The recording methods write down their call before they look at a fault flag, so a refused call
// is in the list too. The questions about the Windows folder, a file and the program's own bitness
// are not recorded. The defaults describe a working 32-bit machine without our port, driver or
// printer.
struct RecordingSpooler final : setup::SpoolerCalls {
    // What the machine holds.
    std::vector<std::string> ports{"LPT1:", "COM1:", "FILE:"};
    // Full paths, looked up with their exact spelling, so a test must insert the very string the
    // installer asks for.
    std::set<std::string> files;
    bool driverInstalled = false;
    bool printerInstalled = false;
    bool monitorInstalled = false;
    // How its calls behave.
    bool program64 = false;
    // How the call itself went, kept apart from the answer in wow64, so that a test can pair a
    // failed call with a TRUE answer.
    LookedUpCall wow64Call = LookedUpCall::Done;
    BOOL wow64 = FALSE;
    bool portsFail = false;
    // Makes addPortEx report Missing and add nothing, as on a system that does not export the
    // function.
    bool addPortExMissing = false;
    bool driverFails = false;
    bool deletePrinterFails = false;
    bool tokenFails = false;
    bool lookupFails = false;
    bool adjustFails = false;

    // Tests compare these texts whole and in order. A change to the format of a call here has to
    // be made in the expected strings below as well.
    std::vector<std::string> calls;

    // Ignores case, so a port listed as "korvi" satisfies a printer that names KORVI.
    bool portExists(const std::string& name) const {
        return std::any_of(ports.begin(), ports.end(), [&](const std::string& p) { return sameIgnoringCase(p, name); });
    }

    std::string windowsFolder() override { return "C:\\WINDOWS"; }
    bool fileExists(const std::string& path) override { return files.count(path) > 0; }

    bool programIs64Bit() override { return program64; }

    LookedUpCall isWow64Process(BOOL& result) override {
        calls.push_back("IsWow64Process");
        // A failing call may still have written its output.
        if (wow64Call != LookedUpCall::Missing) result = wow64;
        // With Missing the caller's variable keeps what it held before; with Failed it has been
        // overwritten although the answer does not count.
        return wow64Call;
    }

    bool enumPorts(std::vector<std::string>& names) override {
        calls.push_back("EnumPortsA(1)");
        // The caller's list stays untouched and the ports themselves remain, so a port can exist
        // that the installer has no way to see.
        if (portsFail) return false;
        names = ports;
        return true;
    }

    LookedUpCall addPortEx(PORT_INFO_1A& port, const char* monitor) override {
        calls.push_back("AddPortExA(1, {" + text(port.pName) + "}, " + text(monitor) + ")");
        if (addPortExMissing) return LookedUpCall::Missing;
        // Appended without a look for duplicates, so a needless second add shows up as two entries
        // of the same name.
        ports.push_back(port.pName);
        return LookedUpCall::Done;
    }

    bool deletePort(const char* port) override {
        calls.push_back("DeletePortA(" + text(port) + ")");
        // Unlike portExists this compares the exact spelling. The kept names move to the front,
        // and whether one was found must be worked out before erase, which invalidates the
        // iterator.
        auto gone = std::remove_if(ports.begin(), ports.end(), [&](const std::string& p) { return p == port; });
        bool found = gone != ports.end();
        ports.erase(gone, ports.end());
        return found;
    }

    bool addMonitor(MONITOR_INFO_2A& m) override {
        calls.push_back("AddMonitorA(2, {" + text(m.pName) + ", " + text(m.pEnvironment) + ", " + text(m.pDLLName) + "})");
        // The monitor provides the port.
        monitorInstalled = true;
        // The check keeps a repeated install from listing the port twice.
        if (!portExists("KORVI")) ports.push_back("KORVI");
        return true;
    }

    bool deleteMonitor(const char* environment, const char* monitor) override {
        calls.push_back("DeleteMonitorA(" + text(environment) + ", " + text(monitor) + ")");
        // The port that came with the monitor stays in the list; deletePort is what takes names
        // out of it.
        monitorInstalled = false;
        return true;
    }

    bool addPrinterDriver(DRIVER_INFO_3A& d) override {
        // The dependent files are a double-NUL-terminated list and go through list(); text() would
        // stop after the first name.
        calls.push_back("AddPrinterDriverA(3, {" + std::to_string(d.cVersion) + ", " + text(d.pName) + ", " +
                        text(d.pEnvironment) + ", " + text(d.pDriverPath) + ", " + text(d.pDataFile) + ", " +
                        text(d.pConfigFile) + ", " + text(d.pHelpFile) + ", " + list(d.pDependentFiles) + ", " +
                        text(d.pMonitorName) + ", " + text(d.pDefaultDataType) + "})");
        if (driverFails) return false;
        driverInstalled = true;
        return true;
    }

    bool deletePrinterDriverEx(const char* environment, const char* driver, DWORD flags, DWORD version) override {
        calls.push_back("DeletePrinterDriverExA(" + text(environment) + ", " + text(driver) + ", " +
                        std::to_string(flags) + ", " + std::to_string(version) + ")");
        // This makes the order of an uninstall matter: the driver goes only once deletePrinter has
        // succeeded, and until then driverInstalled stays true.
        if (printerInstalled) return false;  // in use
        driverInstalled = false;
        return true;
    }

    HANDLE addPrinter(PRINTER_INFO_2A& p) override {
        auto number = [](DWORD n) { return std::to_string(n); };
        // The members follow the order of the structure. For the device mode and the security
        // descriptor the text says only whether one was passed, since an address would differ from
        // run to run.
        calls.push_back("AddPrinterA(2, {" + text(p.pServerName) + ", " + text(p.pPrinterName) + ", " +
                        text(p.pShareName) + ", " + text(p.pPortName) + ", " + text(p.pDriverName) + ", " +
                        text(p.pComment) + ", " + text(p.pLocation) + ", " + (p.pDevMode ? "devmode" : "null") +
                        ", " + text(p.pSepFile) + ", " + text(p.pPrintProcessor) + ", " + text(p.pDatatype) + ", " +
                        text(p.pParameters) + ", " + (p.pSecurityDescriptor ? "descriptor" : "null") + ", " +
                        number(p.Attributes) + ", " + number(p.Priority) + ", " + number(p.DefaultPriority) + ", " +
                        number(p.StartTime) + ", " + number(p.UntilTime) + ", " + number(p.Status) + ", " +
                        number(p.cJobs) + ", " + number(p.AveragePPM) + "})");
        // A printer needs its driver and its port to be there already and may not exist twice. An
        // install that skipped or reordered those steps therefore ends without a printer, and the
        // exit code shows it.
        if (printerInstalled || !driverInstalled || !portExists(p.pPortName)) return nullptr;
        printerInstalled = true;
        return kPrinter;
    }

    HANDLE openPrinter(const char* name, PRINTER_DEFAULTSA* defaults) override {
        std::string access = defaults ? "{" + text(defaults->pDatatype) + ", " +
                                            (defaults->pDevMode ? "devmode" : "null") + ", " +
                                            std::to_string(defaults->DesiredAccess) + "}"
                                      : "null";
        calls.push_back("OpenPrinterA(" + text(name) + ", " + access + ")");
        // The installer's closing check rests on this answer: the printer opens while it is
        // installed and the name matches exactly. Opening changes nothing in the model.
        return printerInstalled && std::string(name) == "VelmoPDF Pro" ? kPrinter : nullptr;
    }

    bool deletePrinter(HANDLE printer) override {
        calls.push_back("DeletePrinter(" + handle(printer) + ")");
        // The printer stays installed, so the later driver deletion is refused as well and the
        // check at the end still finds it.
        if (deletePrinterFails) return false;
        printerInstalled = false;
        return true;
    }

    bool closePrinter(HANDLE printer) override {
        calls.push_back("ClosePrinter(" + handle(printer) + ")");
        return true;
    }

    HANDLE openProcessToken(DWORD access) override {
        calls.push_back("OpenProcessToken(" + std::to_string(access) + ")");
        // A null token stands for failure; the recorded uninstall then has no CloseHandle, there
        // being nothing to close.
        return tokenFails ? nullptr : kToken;
    }

    bool lookupPrivilegeValue(const char* privilege, LUID& luid) override {
        calls.push_back("LookupPrivilegeValueA(" + text(privilege) + ")");
        if (lookupFails) return false;
        // An arbitrary identifier that must come back in adjustTokenPrivileges, where it is
        // written as 10:0. When the lookup fails the caller's value is left alone.
        luid = {10, 0};
        return true;
    }

    bool adjustTokenPrivileges(HANDLE token, TOKEN_PRIVILEGES& p) override {
        std::string entries;
        // The structure declares room for one entry, so reading stops there even if the count is
        // larger. The count is recorded by itself and would still give a wrong one away.
        for (DWORD i = 0; i < p.PrivilegeCount && i < 1; ++i)
            entries += "{" + std::to_string(p.Privileges[i].Luid.LowPart) + ":" +
                       std::to_string(p.Privileges[i].Luid.HighPart) + ", " +
                       std::to_string(p.Privileges[i].Attributes) + "}";
        calls.push_back("AdjustTokenPrivileges(" + handle(token) + ", " + std::to_string(p.PrivilegeCount) + ", " +
                        entries + ")");
        return !adjustFails;
    }

    bool closeHandle(HANDLE h) override {
        calls.push_back("CloseHandle(" + handle(h) + ")");
        return true;
    }

    // The machine after a whole install on 32-bit Windows.
    void installed() {
        // Adds to the ports already listed and leaves monitorInstalled false. The 64-bit uninstall
        // can start from here too, because deleteMonitor succeeds whether or not a monitor was
        // there.
        ports.push_back("KORVI");
        driverInstalled = true;
        printerInstalled = true;
    }
};

// Both directories begin with the folder windowsFolder() returns, so the two have to change
// together.
const std::string kD32 = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\";
const std::string kD64 = "C:\\WINDOWS\\system32\\spool\\drivers\\x64\\";

const std::string kAddPort = "AddPortExA(1, {KORVI}, Local Port)";
// The null before the bracket is the help file, absent by default; the help file test below
// replaces just that member.
const std::string kAddDriver32 = "AddPrinterDriverA(3, {3, VelmoPDF Pro, Windows NT x86, " + kD32 + "Korvipdf.dll, " +
                                 kD32 + "Korvipdu.dll, " + kD32 +
                                 "Korvipdu.dll, null, [korvicore.dll, korvipdc.dll], null, RAW})";
const std::string kAddDriver64 = "AddPrinterDriverA(3, {3, VelmoPDF Pro, Windows x64, " + kD64 + "velmonl.dll, " +
                                 kD64 + "velmoui.dll, " + kD64 + "velmoui.dll, null, [velmopd.dll], null, RAW})";
// The comment is the one member that depends on the command line; the rest is the same on 32-bit
// and 64-bit systems.
std::string addPrinter(const std::string& comment) {
    return "AddPrinterA(2, {null, VelmoPDF Pro, null, KORVI, VelmoPDF Pro, " + comment +
           ", null, null, null, WinPrint, RAW, null, null, 0, 0, 0, 0, 0, 0, 0, 0})";
}
// The check at the end whether the printer is there.
const std::vector<std::string> kPrinterThere{"OpenPrinterA(VelmoPDF Pro, null)", "ClosePrinter(printer)"};
// A printer that is gone gives no handle, so no ClosePrinter follows.
const std::vector<std::string> kPrinterGone{"OpenPrinterA(VelmoPDF Pro, null)"};

// Joins pieces of an expected call list. Taking the first by value gives a copy to append to, so
// shared constants such as kPrivilege stay as they are. A bare braced list cannot be an operand,
// which is why the tests spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The arguments come without the program's name, so {"de"} counts as one and {} as none.
int run(RecordingSpooler& spooler, std::vector<const char*> args) {
    return setup::runInstaller(spooler, setup::parseCommandLine(int(args.size()), args.data()));
}

// ---- The command line

struct CommandLineCase {
    std::vector<const char*> args;
    Action action;
    // Null in the rows that do not install, where it is not compared.
    const char* comment;  // of an install
};

// The number of arguments decides first: exactly two either uninstall or do nothing, and the other
// counts tried here install. The word uninstall matches in any case, but a language code must be
// lower case, so "DE" gets the default comment.
TEST(DrvsetupCommandLine, ArgumentsChooseTheActionAndTheComment) {
    const CommandLineCase cases[] = {
        {{}, Action::Install, "Create PDF"},
        {{"en"}, Action::Install, "Create PDF document"},
        {{"de"}, Action::Install, "Erstellen von PDF-Dokumenten"},
        {{"fr"}, Action::Install, "Cr\xE9" "er des documents PDF"},
        {{"DE"}, Action::Install, "Create PDF"},
        {{"En"}, Action::Install, "Create PDF"},
        {{"xx"}, Action::Install, "Create PDF"},
        {{""}, Action::Install, "Create PDF"},
        // One argument installs, whatever it says.
        {{"uninstall"}, Action::Install, "Create PDF"},
        {{"UNINSTALL", "x"}, Action::Uninstall, nullptr},
        {{"uninstall", "x"}, Action::Uninstall, nullptr},
        {{"UnInstall", ""}, Action::Uninstall, nullptr},
        {{"uninstal", "x"}, Action::Nothing, nullptr},
        {{"de", "extra"}, Action::Nothing, nullptr},
        {{"de", "extra", "more"}, Action::Install, "Erstellen von PDF-Dokumenten"},
        {{"uninstall", "x", "y"}, Action::Install, "Create PDF"},
    };
    for (const CommandLineCase& c : cases) {
        std::string shown;
        // The quotes make an empty argument visible: {""} is traced as '' and not as nothing at
        // all.
        for (const char* a : c.args) shown += std::string(" '") + a + "'";
        SCOPED_TRACE("arguments:" + shown);
        setup::Request request = setup::parseCommandLine(int(c.args.size()), c.args.data());
        EXPECT_EQ(request.action, c.action);
        if (c.action == Action::Install) {
            EXPECT_STREQ(request.comment, c.comment);
        }
    }
}

// Doing nothing counts as success. The empty list also shows that the closing check for the
// printer is left out here.
TEST(DrvsetupCommandLine, TwoArgumentsThatAreNotUninstallTouchNothing) {
    RecordingSpooler spooler;
    EXPECT_EQ(run(spooler, {"de", "extra"}), setup::kExitSuccess);
    EXPECT_TRUE(spooler.calls.empty());
}

// ---- Install

TEST(DrvsetupInstall, On32BitWindowsAddsPortDriverAndPrinterInOrder) {
    RecordingSpooler spooler;
    EXPECT_EQ(run(spooler, {"de"}), setup::kExitSuccess);
    // ClosePrinter appears twice: first for the handle AddPrinterA gave, then for the one opened
    // by the check at the end.
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddPort, kAddDriver32,
                                                       addPrinter("Erstellen von PDF-Dokumenten"),
                                                       "ClosePrinter(printer)"} +
                              kPrinterThere));
}

TEST(DrvsetupInstall, On64BitWindowsAddsMonitorDriverAndPrinterInOrder) {
    RecordingSpooler spooler;
    // With program64 still false this is a 32-bit program on 64-bit Windows. The monitor brings
    // the port, so the ports are neither listed nor added.
    spooler.wow64 = TRUE;
    EXPECT_EQ(run(spooler, {"fr"}), setup::kExitSuccess);
    EXPECT_EQ(spooler.calls,
              (std::vector<std::string>{"IsWow64Process",
                                        "AddMonitorA(2, {VelmoPDFMon, Windows x64, " + kD64 + "velmodf.dll})",
                                        kAddDriver64, addPrinter("Cr\xE9" "er des documents PDF"),
                                        "ClosePrinter(printer)"} +
               kPrinterThere));
}

// Case is ignored but the whole name must match: "korvi" counts as the port, while "KORVI:" and
// "KORV" do not and the port is added beside them.
TEST(DrvsetupInstall, PortIsAddedOnlyWhenNoPortHasItsNameInAnyCase) {
    struct Case {
        const char* existing;
        bool added;
    };
    const Case cases[] = {{"KORVI", false}, {"korvi", false}, {"Korvi", false},
                          {"KORVI:", true}, {"KORV", true},   {"KORVI2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        RecordingSpooler spooler;
        spooler.ports.push_back(c.existing);
        // Success in each row also shows that the port left in place, whatever its case, is good
        // enough for the printer.
        EXPECT_EQ(run(spooler, {}), setup::kExitSuccess);
        EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), kAddPort), c.added ? 1 : 0);
    }
}

TEST(DrvsetupInstall, SecondInstallAddsNoPortAndSucceeds) {
    RecordingSpooler spooler;
    spooler.installed();
    // The refused AddPrinterA gives no handle, so no ClosePrinter follows it. The exit code is
    // still success because the check at the end finds the older printer.
    EXPECT_EQ(run(spooler, {"en"}), setup::kExitSuccess);
    // The driver is given again (the spooler takes newer files); the printer
    // is refused, being there already.
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddDriver32,
                                                       addPrinter("Create PDF document")} +
                              kPrinterThere));
    EXPECT_EQ(std::count(spooler.ports.begin(), spooler.ports.end(), "KORVI"), 1);
}

TEST(DrvsetupInstall, HelpFileIsNamedOnlyWhenItLiesInTheDriverDirectory) {
    for (bool wow64 : {false, true}) {
        SCOPED_TRACE(wow64 ? "64-bit" : "32-bit");
        // The two systems spell the help file's name differently, and the model looks files up by
        // exact spelling, so each path must be written as the installer asks for it.
        const std::string help = wow64 ? kD64 + "VelmoPDF.chm" : kD32 + "velmopdf.chm";
        RecordingSpooler spooler;
        spooler.wow64 = wow64;
        spooler.files.insert(help);
        run(spooler, {});
        std::string expected = wow64 ? kAddDriver64 : kAddDriver32;
        // The search includes the bracket so that it finds the help file's null and not the
        // monitor's, which comes later. Six characters, ", null", are replaced, which leaves ", ["
        // in place after the path.
        expected.replace(expected.find(", null, ["), 6, ", " + help);
        EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), expected), 1) << spooler.calls[2];
    }
}

TEST(DrvsetupInstall, WithoutAWorkingIsWow64ProcessTheSystemIs32Bit) {
    for (LookedUpCall call : {LookedUpCall::Missing, LookedUpCall::Failed}) {
        RecordingSpooler spooler;
        spooler.wow64Call = call;
        // The model writes this TRUE for Failed but not for Missing. An installer that read the
        // output without looking at the call's result would take the 64-bit steps in the Failed
        // round.
        spooler.wow64 = TRUE;  // what a failing call may leave behind
        EXPECT_EQ(run(spooler, {}), setup::kExitSuccess);
        EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), kAddDriver32), 1);
        EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), kAddPort), 1);
    }
}

// wow64 stays FALSE here, so the choice can come only from program64. IsWow64Process would have
// been the first call had it been asked.
TEST(DrvsetupInstall, A64BitBuildTakesThe64BitStepsWithoutAsking) {
    RecordingSpooler spooler;
    spooler.program64 = true;
    EXPECT_EQ(run(spooler, {}), setup::kExitSuccess);
    // Stops the test before the two elements are read if fewer calls were made.
    ASSERT_GE(spooler.calls.size(), 2u);
    EXPECT_EQ(spooler.calls[0], "AddMonitorA(2, {VelmoPDFMon, Windows x64, " + kD64 + "velmodf.dll})");
    EXPECT_EQ(spooler.calls[1], kAddDriver64);
}

// Every step is made whatever the earlier ones gave; the exit code tells
// whether the printer is there at the end.
struct FaultCase {
    const char* name;
    // A plain function pointer, so the lambdas in the tables cannot capture anything; they change
    // the spooler they are handed.
    void (*fault)(RecordingSpooler&);
    // The whole call list in the install test, but only the part between the printer's removal and
    // the final check in the uninstall test.
    std::vector<std::string> calls;
    int exitCode;
};

// In the failing rows the cause is a missing port or driver: AddPrinterA is still called but
// refused, the final open finds nothing, and the exit code is failure.
TEST(DrvsetupInstall, FailedStepsAreSkippedOverAndTheExitCodeSaysWhetherThePrinterIsThere) {
    const FaultCase cases[] = {
        {"AddPortExA missing", [](RecordingSpooler& s) { s.addPortExMissing = true; },
         std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddPort, kAddDriver32,
                                  addPrinter("Create PDF")} + kPrinterGone,
         setup::kExitFailure},
        {"port list fails", [](RecordingSpooler& s) { s.portsFail = true; },
         std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddDriver32, addPrinter("Create PDF")} +
             kPrinterGone,
         setup::kExitFailure},
        {"port list fails, port there",
         [](RecordingSpooler& s) {
             // The installer adds no port when it cannot list them. Here the port exists all the
             // same, so the printer is accepted and the install succeeds despite the failed step.
             s.portsFail = true;
             s.ports.push_back("KORVI");
         },
         std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddDriver32, addPrinter("Create PDF"),
                                  "ClosePrinter(printer)"} + kPrinterThere,
         setup::kExitSuccess},
        {"driver refused", [](RecordingSpooler& s) { s.driverFails = true; },
         std::vector<std::string>{"IsWow64Process", "EnumPortsA(1)", kAddPort, kAddDriver32,
                                  addPrinter("Create PDF")} + kPrinterGone,
         setup::kExitFailure},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSpooler spooler;
        c.fault(spooler);
        EXPECT_EQ(run(spooler, {}), c.exitCode);
        EXPECT_EQ(spooler.calls, c.calls);
    }
}

// ---- Uninstall

const std::string kOpenToDelete = "OpenPrinterA(VelmoPDF Pro, {null, null, 983052})";  // PRINTER_ALL_ACCESS
// The 10:0 is the identifier lookupPrivilegeValue handed out, so this text also proves that it was
// passed on. The token is closed before the driver is deleted.
const std::vector<std::string> kPrivilege{"OpenProcessToken(983551)",  // TOKEN_ALL_ACCESS
                                          "LookupPrivilegeValueA(SeLoadDriverPrivilege)",
                                          "AdjustTokenPrivileges(token, 1, {10:0, 2})", "CloseHandle(token)"};
// The last number is the driver version and must equal the cVersion given to AddPrinterDriverA,
// here 3.
const std::string kDeleteDriver32 = "DeletePrinterDriverExA(Windows NT x86, VelmoPDF Pro, 1, 3)";

TEST(DrvsetupUninstall, On32BitWindowsRemovesPrinterDriverAndPortInOrder) {
    RecordingSpooler spooler;
    spooler.installed();
    EXPECT_EQ(run(spooler, {"UNINSTALL", "x"}), setup::kExitSuccess);
    // The printer handle is closed before the privilege is requested, and the final open is the
    // check that the printer has gone.
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{"IsWow64Process", kOpenToDelete, "DeletePrinter(printer)",
                                                       "ClosePrinter(printer)"} +
                              kPrivilege + std::vector<std::string>{kDeleteDriver32, "DeletePortA(KORVI)"} +
                              kPrinterGone));
    // The model refuses to drop a driver in use, so this also confirms that the printer really
    // went first.
    EXPECT_FALSE(spooler.driverInstalled);
    EXPECT_FALSE(spooler.portExists("KORVI"));
}

// The monitor is deleted in place of the port. Since deleteMonitor leaves the model's port list
// alone, the calls are compared here and not the ports.
TEST(DrvsetupUninstall, On64BitWindowsRemovesPrinterDriverAndMonitorInOrder) {
    RecordingSpooler spooler;
    spooler.wow64 = TRUE;
    spooler.installed();
    EXPECT_EQ(run(spooler, {"uninstall", "now"}), setup::kExitSuccess);
    EXPECT_EQ(spooler.calls,
              (std::vector<std::string>{"IsWow64Process", kOpenToDelete, "DeletePrinter(printer)",
                                        "ClosePrinter(printer)"} +
               kPrivilege +
               std::vector<std::string>{"DeletePrinterDriverExA(Windows x64, VelmoPDF Pro, 1, 3)",
                                        "DeleteMonitorA(Windows x64, VelmoPDFMon)"} +
               kPrinterGone));
}

// Without a token the driver deletion is skipped, and so is closing the token. If the lookup
// fails, adjusting is skipped but the driver is still deleted; if adjusting fails, the calls are
// the same as on success. The printer has gone before any of this, so each row exits with success.
TEST(DrvsetupUninstall, PrivilegeStepDecidesOnlyWhetherTheDriverIsDeleted) {
    const FaultCase cases[] = {
        {"token cannot be opened", [](RecordingSpooler& s) { s.tokenFails = true; },
         std::vector<std::string>{"OpenProcessToken(983551)", "DeletePortA(KORVI)"}, setup::kExitSuccess},
        {"privilege not found", [](RecordingSpooler& s) { s.lookupFails = true; },
         std::vector<std::string>{"OpenProcessToken(983551)", "LookupPrivilegeValueA(SeLoadDriverPrivilege)",
                                  "CloseHandle(token)", kDeleteDriver32, "DeletePortA(KORVI)"},
         setup::kExitSuccess},
        {"privilege not enabled", [](RecordingSpooler& s) { s.adjustFails = true; },
         kPrivilege + std::vector<std::string>{kDeleteDriver32, "DeletePortA(KORVI)"}, setup::kExitSuccess},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSpooler spooler;
        spooler.installed();
        // The fault comes after installed(), so it acts on a machine that already has the printer.
        c.fault(spooler);
        EXPECT_EQ(run(spooler, {"uninstall", "x"}), c.exitCode);
        // The printer's removal and the final check are the same in each row, so the table holds
        // just what lies between them.
        const std::vector<std::string> expected =
            std::vector<std::string>{"IsWow64Process", kOpenToDelete, "DeletePrinter(printer)",
                                     "ClosePrinter(printer)"} +
            c.calls + kPrinterGone;
        EXPECT_EQ(spooler.calls, expected);
    }
}

TEST(DrvsetupUninstall, ExitCodeSaysWhetherThePrinterIsGone) {
    // Nothing installed: nothing to delete, the other steps made all the same.
    RecordingSpooler absent;
    EXPECT_EQ(run(absent, {"uninstall", "x"}), setup::kExitSuccess);
    // The open fails, so DeletePrinter and ClosePrinter are missing. DeletePortA finds no such
    // port and returns false, which does not affect the exit code.
    EXPECT_EQ(absent.calls, (std::vector<std::string>{"IsWow64Process", kOpenToDelete} + kPrivilege +
                             std::vector<std::string>{kDeleteDriver32, "DeletePortA(KORVI)"} + kPrinterGone));

    RecordingSpooler refusing;
    refusing.installed();
    // The printer survives, the driver deletion is then refused as in use, and the final open
    // succeeds, which for an uninstall means failure.
    refusing.deletePrinterFails = true;
    EXPECT_EQ(run(refusing, {"uninstall", "x"}), setup::kExitFailure);
    EXPECT_TRUE(refusing.printerInstalled);
}

}  // namespace
