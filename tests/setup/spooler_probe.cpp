// What the spooler holds, one line each, for the installer's and the port
// monitor's tests under Wine; names in UTF-8, paths reduced to their file names:
//   spooler_probe printers                    printer|NAME|PORT|DRIVER|COMMENT
//   spooler_probe drivers ENVIRONMENT         driver|NAME|VERSION|DRIVER|DATA|CONFIG|HELP|DEPENDENT,FILES
//   spooler_probe ports [1]                   port|NAME|MONITOR|DESCRIPTION (level 2), or port|NAME (level 1)
//   spooler_probe monitors                    monitor|NAME|DLL
//   spooler_probe all                         the printers, the drivers of both environments, the
//                                             monitors, the ports
//   spooler_probe deleteprinter NAME          deleteprinter|1 (deleted) or 0
//   spooler_probe deletedriver ENVIRONMENT NAME
//                                             deletedriver|1 or 0: the driver alone, its files left
//   spooler_probe deleteport NAME             deleteport|1 or 0
//   spooler_probe addmonitor NAME ENVIRONMENT DLL
//                                             addmonitor|1 or 0|ERROR
//   spooler_probe deletemonitor ENVIRONMENT NAME
//                                             deletemonitor|1 or 0|ERROR
//   spooler_probe portjob DLL PRINTER         adds PRINTER on "KORVI", starts a document on it
//                                             (the spooler's job), then through the port monitor
//                                             DLL opens the port, starts the job on it, writes
//                                             1 MB, ends and closes it, and deletes the printer:
//                                             job|ID, call|NAME|1 or 0|ERROR for each call, and
//                                             queued|1 or 0 (the job after the port ended it)
//   spooler_probe run COMMAND LINE            exit|CODE, once the program (a silent one) has ended
// Exit code 1 when the spooler cannot be asked.
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The length of -1 makes both calls count the terminator, so the last byte is cut off: "KORVI"
// measures 6, fills 6 bytes and is resized to 5. A text that cannot be measured (size 0) gets a
// one-byte buffer and ends as "". Null, which the records may hold for a missing name, gives ""
// too.
std::string utf8(const wchar_t* s) {
    if (!s || !*s) return "";
    int size = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// The reverse of utf8, with the same cut of the counted terminator; "" measures 1 and comes back
// empty. The argument must not be null.
std::wstring wide(const char* s) {
    int size = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring out(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), size);
    out.resize(out.size() - 1);
    return out;
}

// Only a backslash separates, and a path without one is returned whole. Null goes on to utf8,
// which turns it into "", so a driver without a help file prints an empty field.
std::string fileName(const wchar_t* path) {
    const wchar_t* slash = path ? wcsrchr(path, L'\\') : nullptr;
    return utf8(slash ? slash + 1 : path);
}

// Calls `list` once for the size and once for the records.
template <typename List>
bool fetch(List list, std::vector<BYTE>& buffer, DWORD& count) {
    DWORD needed = 0;
    // Success without a buffer means there is nothing to list: the buffer stays empty, and the
    // callers' loops rely on the count to leave it alone.
    if (list(nullptr, 0, &needed, &count)) return true;
    // ERROR_INSUFFICIENT_BUFFER is the expected answer to the size question; with another error
    // `needed` cannot be relied on.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(needed);
    // `needed` goes in by value as the buffer's size and by address for the new requirement.
    // Should the list grow between the two calls, this one fails and the caller returns false.
    return list(buffer.data(), needed, &needed, &count);
}

bool listPrinters() {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!fetch([](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, n);
        }, buffer, count))
        return false;
    // The strings the records point to lie in the same buffer behind them, so it must live
    // unchanged until the last line is printed. The level asked for, 2, has to match the record
    // type of this cast.
    auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        std::printf("printer|%s|%s|%s|%s\n", utf8(printers[i].pPrinterName).c_str(),
                    utf8(printers[i].pPortName).c_str(), utf8(printers[i].pDriverName).c_str(),
                    utf8(printers[i].pComment).c_str());
    return true;
}

// The environment comes by value because the spooler's functions take pointers to writable text,
// which `data()` of an own copy provides; the other functions here that take a std::wstring by
// value do so for the same reason.
bool listDrivers(std::wstring environment) {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!fetch([&](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
            return EnumPrinterDriversW(nullptr, environment.data(), 3, b, size, needed, n);
        }, buffer, count))
        return false;
    auto* drivers = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const DRIVER_INFO_3W& d = drivers[i];
        std::string dependent;
        // The dependent files are strings laid end to end, closed by an empty one, so each step
        // skips a string and its terminator. "C:\x\a.dll" followed by "C:\x\b.dll" becomes
        // "a.dll,b.dll"; a null list leaves the field empty.
        for (const wchar_t* f = d.pDependentFiles; f && *f; f += wcslen(f) + 1)
            dependent += (dependent.empty() ? "" : ",") + fileName(f);
        std::printf("driver|%s|%lu|%s|%s|%s|%s|%s\n", utf8(d.pName).c_str(), d.cVersion,
                    fileName(d.pDriverPath).c_str(), fileName(d.pDataFile).c_str(), fileName(d.pConfigFile).c_str(),
                    fileName(d.pHelpFile).c_str(), dependent.c_str());
    }
    return true;
}

bool listPorts(DWORD level) {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!fetch([level](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
            return EnumPortsW(nullptr, level, b, size, needed, n);
        }, buffer, count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        // The two levels have records of different sizes, so the buffer is cast to the level's own
        // type before it is indexed. Level 1 holds the name alone.
        if (level == 1) {
            std::printf("port|%s\n", utf8(reinterpret_cast<PORT_INFO_1W*>(buffer.data())[i].pName).c_str());
            continue;
        }
        const PORT_INFO_2W& port = reinterpret_cast<PORT_INFO_2W*>(buffer.data())[i];
        std::printf("port|%s|%s|%s\n", utf8(port.pPortName).c_str(), utf8(port.pMonitorName).c_str(),
                    utf8(port.pDescription).c_str());
    }
    return true;
}

bool listMonitors() {
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!fetch([](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
            return EnumMonitorsW(nullptr, 2, b, size, needed, n);
        }, buffer, count))
        return false;
    auto* monitors = reinterpret_cast<MONITOR_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        std::printf("monitor|%s|%s\n", utf8(monitors[i].pName).c_str(), fileName(monitors[i].pDLLName).c_str());
    return true;
}

// Returns true even when the spooler refuses: the refusal is an answer, printed as 0, and the
// program still exits with 0. The other add and delete commands work the same way, so tests must
// read the line and not the exit code.
bool deletePort(std::wstring name) {
    const bool deleted = DeletePortW(nullptr, nullptr, name.data());
    std::printf("deleteport|%d\n", deleted ? 1 : 0);
    return true;
}

bool addMonitor(std::wstring name, std::wstring environment, std::wstring dll) {
    MONITOR_INFO_2W info{name.data(), environment.data(), dll.data()};
    const bool added = AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    // A successful call need not reset the thread's last error, so 0 is printed in its place. On
    // failure the error has to be read before another system call can replace it.
    std::printf("addmonitor|%d|%lu\n", added ? 1 : 0, added ? 0ul : GetLastError());
    return true;
}

bool deleteMonitor(std::wstring environment, std::wstring name) {
    const bool deleted = DeleteMonitorW(nullptr, environment.data(), name.data());
    std::printf("deletemonitor|%d|%lu\n", deleted ? 1 : 0, deleted ? 0ul : GetLastError());
    return true;
}

bool deletePrinter(std::wstring name) {
    // Deleting needs more than the default access, which would open the printer for printing only.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    bool deleted = false;
    if (OpenPrinterW(name.data(), &printer, &access)) {
        deleted = DeletePrinter(printer);
        // DeletePrinter leaves the handle open, so it is closed whether or not the deletion
        // succeeded.
        ClosePrinter(printer);
    }
    std::printf("deleteprinter|%d\n", deleted ? 1 : 0);
    return true;
}

bool deleteDriver(std::wstring environment, std::wstring name) {
    bool deleted = DeletePrinterDriverExW(nullptr, environment.data(), name.data(), 0, 3);
    std::printf("deletedriver|%d\n", deleted ? 1 : 0);
    return true;
}

// Has to follow the call it reports directly, since it reads the thread's last error itself. That
// value says something only if the call set it.
void report(const char* name, BOOL done) {
    std::printf("call|%s|%d|%lu\n", name, done ? 1 : 0, done ? 0ul : GetLastError());
}

// Whether the printer's queue holds the job.
bool queued(HANDLE printer, DWORD job) {
    DWORD needed = 0;
    // Asked without a buffer, the call is expected to fail; only `needed` counts. It stays 0 when
    // the spooler does not know the job, which is the answer "not queued".
    GetJobW(printer, job, 1, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    return GetJobW(printer, job, 1, buffer.data(), needed, &needed) != FALSE;
}

// Writable because the driver record takes a non-const pointer, and shared so that portJob deletes
// the very driver addPrinter registered.
WCHAR kPortJobDriver[] = L"VelmoPDF monitor test";

// Registers the driver first, as a printer can only be added with a driver the spooler knows. The
// driver call's result is not looked at: if the driver is missing, AddPrinterW fails and the
// caller gets null. Otherwise the caller owns the handle and must delete the printer and close it.
HANDLE addPrinter(std::wstring name) {
    WCHAR* driverName = kPortJobDriver;
    WCHAR environment[] = L"Windows x64";
    WCHAR driverFile[] = L"C:\\windows\\system32\\wineps.drv";
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = driverName;
    driver.pEnvironment = environment;
    driver.pDriverPath = driverFile;
    driver.pDataFile = driverFile;
    driver.pConfigFile = driverFile;
    AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
    WCHAR port[] = L"KORVI";
    WCHAR processor[] = L"WinPrint";
    WCHAR datatype[] = L"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driverName;
    info.pPortName = port;
    info.pPrintProcessor = processor;
    info.pDatatype = datatype;
    return AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
}

// A job of the spooler's (a printer on "KORVI", Wine's PostScript driver
// standing in for ours) through the port monitor's own functions, called
// straight into its DLL as the spooler would call them.
bool portJob(const std::wstring& dll, std::wstring printerName) {
    HMODULE module = LoadLibraryW(dll.c_str());
    auto init = module ? reinterpret_cast<decltype(&InitializePrintMonitor2)>(
                             reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitor2")))
                       : nullptr;
    // Covers both a DLL that did not load and one without this export.
    if (init == nullptr) {
        std::fprintf(stderr, "cannot load InitializePrintMonitor2 from the monitor (error %lu)\n", GetLastError());
        return false;
    }
    MONITORINIT monitorInit{};
    monitorInit.cbSize = sizeof monitorInit;
    monitorInit.bLocal = TRUE;
    HANDLE monitor = nullptr;
    // Gives back the monitor's function table and, through the second argument, the handle that
    // OpenPort and Shutdown expect. The functions in the table are code of the DLL, so the module
    // stays loaded until the last of them has run.
    MONITOR2* table = init(&monitorInit, &monitor);
    if (table == nullptr) {
        std::fprintf(stderr, "InitializePrintMonitor2 failed (error %lu)\n", GetLastError());
        return false;
    }

    HANDLE printer = addPrinter(printerName);
    if (printer == nullptr) {
        std::fprintf(stderr, "cannot add the printer (error %lu)\n", GetLastError());
        return false;
    }
    WCHAR document[] = L"monitor test";
    DOC_INFO_1W doc{document, nullptr, nullptr};
    // The job is started at the spooler first, because StartDocPort below needs the ID of a real
    // job. An ID of 0 means the start failed.
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
    report("StartDocPrinter", jobId != 0);
    std::printf("job|%lu\n", jobId);
    // Pushes the lines so far out before the monitor's code runs in this process; a crash in there
    // would lose what is still buffered.
    std::fflush(stdout);

    WCHAR portName[] = L"KORVI";
    HANDLE port = nullptr;
    report("OpenPort", table->pfnOpenPort(monitor, portName, &port));
    report("StartDocPort", table->pfnStartDocPort(port, printerName.data(), jobId, 1, reinterpret_cast<BYTE*>(&doc)));
    std::vector<BYTE> data(1 << 20, 0x25);
    DWORD written = 0;
    BOOL wrote = table->pfnWritePort(port, data.data(), static_cast<DWORD>(data.size()), &written);
    // A partial write counts as a failure even if the call returns TRUE: all 1048576 bytes must be
    // reported as written.
    report("WritePort", wrote && written == data.size());
    report("EndDocPort", table->pfnEndDocPort(port));
    report("ClosePort", table->pfnClosePort(port));
    // Asked before the clean-up below, which would itself remove the job and hide what the
    // monitor's EndDocPort did with it.
    std::printf("queued|%d\n", queued(printer, jobId) ? 1 : 0);

    // The clean-up runs from the inside out: a job still queued goes before its printer, and the
    // printer before the driver it uses, because the spooler does not delete a driver in use.
    if (queued(printer, jobId)) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
    EndDocPrinter(printer);
    DeletePrinter(printer);
    ClosePrinter(printer);
    WCHAR environment[] = L"Windows x64";
    DeletePrinterDriverExW(nullptr, environment, kPortJobDriver, 0, 3);
    // Shutdown is the last call into the DLL and must come before the module is freed.
    table->pfnShutdown(monitor);
    FreeLibrary(module);
    return true;
}


// Runs the rest of this program's command line, after " run ".
bool run() {
    // The raw command line is used instead of argv so that the command's own quotes survive: from
    // `spooler_probe run setup.exe "a b"` the command is `setup.exe "a b"`. The 5 added below is
    // the length of " run ".
    std::string line = GetCommandLineA();
    std::size_t at = line.find(" run ");
    if (at == std::string::npos) return false;
    std::string command = line.substr(at + 5);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Without a separate program name, the system takes the program from the start of the command
    // line.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Waits without limit, so a program that stops to ask something would hang the test.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("exit|%lu\n", code);
    return true;
}

}  // namespace

// Each command needs its exact number of arguments, except `run`, which takes the rest of the
// line; a mismatch ends in the usage text and exit code 2. `all` stops at the first list that
// fails, with the lines already printed kept and exit code 1.
int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    bool done = false;
    if (what == "printers" && argc == 2)
        done = listPrinters();
    else if (what == "drivers" && argc == 3)
        done = listDrivers(wide(argv[2]));
    else if (what == "ports" && (argc == 2 || (argc == 3 && std::string(argv[2]) == "1")))
        done = listPorts(argc == 3 ? 1 : 2);
    else if (what == "monitors" && argc == 2)
        done = listMonitors();
    else if (what == "all" && argc == 2)
        done = listPrinters() && listDrivers(L"Windows x64") && listDrivers(L"Windows NT x86") && listMonitors() &&
               listPorts(2);
    else if (what == "deleteport" && argc == 3)
        done = deletePort(wide(argv[2]));
    else if (what == "addmonitor" && argc == 5)
        done = addMonitor(wide(argv[2]), wide(argv[3]), wide(argv[4]));
    else if (what == "deletemonitor" && argc == 4)
        done = deleteMonitor(wide(argv[2]), wide(argv[3]));
    else if (what == "deleteprinter" && argc == 3)
        done = deletePrinter(wide(argv[2]));
    else if (what == "deletedriver" && argc == 4)
        done = deleteDriver(wide(argv[2]), wide(argv[3]));
    else if (what == "portjob" && argc == 4)
        done = portJob(wide(argv[2]), wide(argv[3]));
    else if (what == "run" && argc > 2)
        done = run();
    else {
        std::fprintf(stderr, "usage: spooler_probe printers | drivers ENVIRONMENT | ports [1] | monitors | all |"
                             " deleteprinter NAME | deletedriver ENVIRONMENT NAME | deleteport NAME |"
                             " addmonitor NAME ENVIRONMENT DLL | deletemonitor ENVIRONMENT NAME | portjob DLL PRINTER |"
                             " run COMMAND LINE\n");
        return 2;
    }
    std::fflush(stdout);
    return done ? 0 : 1;
}
