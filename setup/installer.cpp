#include "setup/installer.h"

#include <cstring>
#include <string>
#include <string_view>

namespace setup {

namespace {

using namespace std::string_view_literals;

constexpr char kPrinterName[] = "VelmoPDF Pro";  // also the driver's name
constexpr char kPortName[] = "KORVI";
constexpr char kPortMonitor[] = "Local Port";
constexpr char kMonitorName[] = "VelmoPDFMon";
constexpr char kMonitorFile[] = "velmodf.dll";
constexpr char kPrintProcessor[] = "WinPrint";
constexpr char kDataType[] = "RAW";
constexpr char kLoadDriverPrivilege[] = "SeLoadDriverPrivilege";
constexpr DWORD kDriverVersion = 3;

// The driver as each platform's spooler knows it: the 32-bit set, and the
// 64-bit set whose port monitor provides the port.
struct Platform {
    const char* environment;
    const char* driverFolder;  // under the Windows folder, with the closing backslash
    const char* graphicsDriver;
    const char* uiDriver;  // the data file and the configuration file
    const char* helpFile;
    std::string_view dependentFiles;  // each name ends with a NUL
};

const Platform kX86{"Windows NT x86", "\\system32\\spool\\drivers\\w32x86\\", "Korvipdf.dll", "Korvipdu.dll",
                    "velmopdf.chm", "korvicore.dll\0korvipdc.dll\0"sv};
const Platform kX64{"Windows x64", "\\system32\\spool\\drivers\\x64\\", "velmonl.dll", "velmoui.dll",
                    "VelmoPDF.chm", "velmopd.dll\0"sv};

struct Comment {
    const char* language;  // compared with exact case
    const char* text;
};

const Comment kComments[] = {
    {"en", "Create PDF document"},
    {"de", "Erstellen von PDF-Dokumenten"},
    {"fr", "Cr\xE9" "er des documents PDF"},  // ANSI text, as the spooler's A calls take it
};
constexpr char kDefaultComment[] = "Create PDF";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

const char* commentFor(const char* language) {
    if (language)
        for (const Comment& c : kComments)
            if (std::strcmp(language, c.language) == 0) return c.text;
    return kDefaultComment;
}

// A 32-bit program is on 64-bit Windows only when IsWow64Process exists,
// succeeds and says so.
bool runsOn64BitWindows(SpoolerCalls& calls) {
    if (calls.programIs64Bit()) return true;
    BOOL wow64 = FALSE;
    return calls.isWow64Process(wow64) == LookedUpCall::Done && wow64;
}

std::string driverFolder(SpoolerCalls& calls, const Platform& platform) {
    std::string windows = calls.windowsFolder();
    if (!windows.empty() && windows.back() == '\\') windows.pop_back();
    return windows + platform.driverFolder;
}

// The port, unless the spooler has it already. When the ports cannot be
// listed the step ends: adding blindly could add it twice.
void addPort(SpoolerCalls& calls) {
    std::vector<std::string> ports;
    if (!calls.enumPorts(ports)) return;
    for (const std::string& port : ports)
        if (equalsIgnoringCase(port, kPortName)) return;
    std::string name = kPortName;
    PORT_INFO_1A info{name.data()};
    calls.addPortEx(info, kPortMonitor);
}

void addMonitor(SpoolerCalls& calls) {
    std::string name = kMonitorName;
    std::string environment = kX64.environment;
    std::string file = driverFolder(calls, kX64) + kMonitorFile;
    MONITOR_INFO_2A info{name.data(), environment.data(), file.data()};
    calls.addMonitor(info);
}

void addDriver(SpoolerCalls& calls, const Platform& platform) {
    const std::string folder = driverFolder(calls, platform);
    std::string name = kPrinterName;
    std::string environment = platform.environment;
    std::string graphicsDriver = folder + platform.graphicsDriver;
    std::string uiDriver = folder + platform.uiDriver;
    std::string helpFile = folder + platform.helpFile;
    std::string dependentFiles(platform.dependentFiles);  // its own NUL ends the list
    std::string dataType = kDataType;

    DRIVER_INFO_3A info{};
    info.cVersion = kDriverVersion;
    info.pName = name.data();
    info.pEnvironment = environment.data();
    info.pDriverPath = graphicsDriver.data();
    info.pDataFile = uiDriver.data();
    info.pConfigFile = uiDriver.data();
    // The spooler refuses a driver whose named files are missing, and no
    // help file is delivered yet.
    if (calls.fileExists(helpFile)) info.pHelpFile = helpFile.data();
    info.pDependentFiles = dependentFiles.data();
    info.pDefaultDataType = dataType.data();
    calls.addPrinterDriver(info);
}

void addPrinter(SpoolerCalls& calls, const char* comment) {
    std::string name = kPrinterName;
    std::string port = kPortName;
    std::string processor = kPrintProcessor;
    std::string dataType = kDataType;
    std::string text = comment;

    PRINTER_INFO_2A info{};
    info.pPrinterName = name.data();
    info.pDriverName = name.data();
    info.pPortName = port.data();
    info.pPrintProcessor = processor.data();
    info.pDatatype = dataType.data();
    info.pComment = text.data();
    if (HANDLE printer = calls.addPrinter(info)) calls.closePrinter(printer);
}

void install(SpoolerCalls& calls, const char* comment) {
    if (runsOn64BitWindows(calls)) {
        addMonitor(calls);
        addDriver(calls, kX64);
    } else {
        addPort(calls);
        addDriver(calls, kX86);
    }
    addPrinter(calls, comment);
}

void deletePrinter(SpoolerCalls& calls) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = calls.openPrinter(kPrinterName, &defaults);
    if (!printer) return;
    calls.deletePrinter(printer);
    calls.closePrinter(printer);
}

// Deleting a driver needs the right to load drivers. False only when the
// token cannot be opened; a privilege that cannot be enabled is left to the
// spooler to refuse.
bool enableLoadDriverPrivilege(SpoolerCalls& calls) {
    HANDLE token = calls.openProcessToken(TOKEN_ALL_ACCESS);
    if (!token) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (calls.lookupPrivilegeValue(kLoadDriverPrivilege, privileges.Privileges[0].Luid))
        calls.adjustTokenPrivileges(token, privileges);
    calls.closeHandle(token);
    return true;
}

void uninstall(SpoolerCalls& calls) {
    const bool x64 = runsOn64BitWindows(calls);
    deletePrinter(calls);
    if (enableLoadDriverPrivilege(calls))
        calls.deletePrinterDriverEx((x64 ? kX64 : kX86).environment, kPrinterName, DPD_DELETE_UNUSED_FILES,
                                    kDriverVersion);
    if (x64)
        calls.deleteMonitor(kX64.environment, kMonitorName);
    else
        calls.deletePort(kPortName);
}

bool printerInstalled(SpoolerCalls& calls) {
    HANDLE printer = calls.openPrinter(kPrinterName, nullptr);
    if (!printer) return false;
    calls.closePrinter(printer);
    return true;
}

}  // namespace

Request parseCommandLine(int argc, const char* const* argv) {
    if (argc == 2)
        return {equalsIgnoringCase(argv[0], "uninstall") ? Action::Uninstall : Action::Nothing, nullptr};
    return {Action::Install, commentFor(argc >= 1 ? argv[0] : nullptr)};
}

int runInstaller(SpoolerCalls& calls, const Request& request) {
    switch (request.action) {
    case Action::Nothing:
        return kExitSuccess;
    case Action::Install:
        install(calls, request.comment ? request.comment : kDefaultComment);
        return printerInstalled(calls) ? kExitSuccess : kExitFailure;
    case Action::Uninstall:
        uninstall(calls);
        return printerInstalled(calls) ? kExitFailure : kExitSuccess;
    }
    return kExitFailure;
}

}  // namespace setup
