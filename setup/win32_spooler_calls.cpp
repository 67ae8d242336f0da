/*
 * Passes each of the installer's calls on to the Windows function behind it and reduces the
 * outcome to a bool, a handle or a LookedUpCall. The object keeps nothing between calls, so a
 * printer or token handle given out here belongs to the caller, who ends it with closePrinter or
 * closeHandle. The two functions looked up by name report an absent function apart from a failed
 * call. The casts are there because the ANSI functions take mutable strings and records as byte
 * pointers.
 */
#include "setup/win32_spooler_calls.h"

#include <cstdlib>
#include <vector>

namespace setup {

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using AddPortExAFn = BOOL(WINAPI*)(LPSTR, DWORD, LPBYTE, LPSTR);

// A function looked up by name, for the calls older systems may lack.
template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
    // A null module gives a null function, so callers need one test for a missing DLL and a
    // missing function alike. The step through void* avoids a direct cast between unrelated
    // function types, which some compilers warn about.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

LookedUpCall result(BOOL done) { return done ? LookedUpCall::Done : LookedUpCall::Failed; }

}  // namespace

std::string WindowsSpoolerCalls::windowsFolder() {
    // A variable that is set but empty counts as not set.
    if (const char* windir = std::getenv("windir"); windir && *windir) return windir;
    char folder[MAX_PATH] = "";
    UINT length = ::GetWindowsDirectoryA(folder, MAX_PATH);
    // The length is 0 on failure and the size needed when the buffer is too small, so only a value
    // between the two means that the folder was filled in.
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string("C:\\WINDOWS");
}

bool WindowsSpoolerCalls::fileExists(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A directory of that name is not a file, and a path whose attributes cannot be read counts as
    // absent.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsSpoolerCalls::programIs64Bit() { return sizeof(void*) == 8; }

LookedUpCall WindowsSpoolerCalls::isWow64Process(BOOL& wow64) {
    // GetModuleHandleA takes no reference on the DLL, so there is nothing to free here, unlike in
    // addPortEx.
    auto fn = lookUp<IsWow64ProcessFn>(::GetModuleHandleA("kernel32"), "IsWow64Process");
    if (!fn) return LookedUpCall::Missing;
    return result(fn(::GetCurrentProcess(), &wow64));
}

bool WindowsSpoolerCalls::enumPorts(std::vector<std::string>& names) {
    DWORD needed = 0;
    DWORD count = 0;
    if (::EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count)) return true;  // no ports at all
    // With no buffer the call is expected to fail for want of space and to leave the size in
    // `needed`; any other error is a real failure.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    // A port added since the size was asked for can make this call fail too; `names` is then
    // unchanged.
    if (!::EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &count)) return false;
    // The records stand at the start of the buffer and their strings lie in the same block, so the
    // names are copied out before it is released.
    const PORT_INFO_1A* ports = reinterpret_cast<const PORT_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pName) names.emplace_back(ports[i].pName);
    return true;
}

LookedUpCall WindowsSpoolerCalls::addPortEx(PORT_INFO_1A& port, const char* monitor) {
    HMODULE winspool = ::LoadLibraryA("winspool.drv");
    auto fn = lookUp<AddPortExAFn>(winspool, "AddPortExA");
    LookedUpCall done = LookedUpCall::Missing;
    if (fn) done = result(fn(nullptr, 1, reinterpret_cast<LPBYTE>(&port), const_cast<LPSTR>(monitor)));
    // The library is released only after the call, because `fn` points into it.
    if (winspool) ::FreeLibrary(winspool);
    return done;
}

bool WindowsSpoolerCalls::deletePort(const char* port) {
    return ::DeletePortA(nullptr, nullptr, const_cast<LPSTR>(port));
}

bool WindowsSpoolerCalls::addMonitor(MONITOR_INFO_2A& monitor) {
    return ::AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor));
}

bool WindowsSpoolerCalls::deleteMonitor(const char* environment, const char* monitor) {
    return ::DeleteMonitorA(nullptr, const_cast<LPSTR>(environment), const_cast<LPSTR>(monitor));
}

bool WindowsSpoolerCalls::addPrinterDriver(DRIVER_INFO_3A& driver) {
    return ::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
}

bool WindowsSpoolerCalls::deletePrinterDriverEx(const char* environment, const char* driver, DWORD flags,
                                                DWORD version) {
    return ::DeletePrinterDriverExA(nullptr, const_cast<LPSTR>(environment), const_cast<LPSTR>(driver), flags,
                                    version);
}

HANDLE WindowsSpoolerCalls::addPrinter(PRINTER_INFO_2A& printer) {
    return ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
}

HANDLE WindowsSpoolerCalls::openPrinter(const char* name, PRINTER_DEFAULTSA* defaults) {
    HANDLE printer = nullptr;
    // OpenPrinterA tells failure by its BOOL, which becomes a null handle here so that callers
    // test it as they do addPrinter's.
    return ::OpenPrinterA(const_cast<LPSTR>(name), &printer, defaults) ? printer : nullptr;
}

bool WindowsSpoolerCalls::deletePrinter(HANDLE printer) { return ::DeletePrinter(printer); }

bool WindowsSpoolerCalls::closePrinter(HANDLE printer) { return ::ClosePrinter(printer); }

HANDLE WindowsSpoolerCalls::openProcessToken(DWORD access) {
    HANDLE token = nullptr;
    return ::OpenProcessToken(::GetCurrentProcess(), access, &token) ? token : nullptr;
}

bool WindowsSpoolerCalls::lookupPrivilegeValue(const char* privilege, LUID& luid) {
    return ::LookupPrivilegeValueA(nullptr, privilege, &luid);
}

bool WindowsSpoolerCalls::adjustTokenPrivileges(HANDLE token, TOKEN_PRIVILEGES& privileges) {
    // It succeeds also when it could not enable the privilege; that case is
    // reported by the last error alone.
    return ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
           ::GetLastError() == ERROR_SUCCESS;
}

bool WindowsSpoolerCalls::closeHandle(HANDLE handle) { return ::CloseHandle(handle); }

}  // namespace setup
