// The installer's calls made for real: winspool, advapi32 and kernel32.
#pragma once

#include "setup/spooler_calls.h"

namespace setup {

// The implementation that main creates and hands to runInstaller. It has no data members, so its
// methods depend on one another only through the handles and records the caller passes between
// them.
class WindowsSpoolerCalls final : public SpoolerCalls {
public:
    std::string windowsFolder() override;
    bool fileExists(const std::string& path) override;
    bool programIs64Bit() override;
    // `wow64` holds an answer only when the result is Done; on Missing it is not written at all.
    LookedUpCall isWow64Process(BOOL& wow64) override;
    // Appends to `names` without clearing it, and returns true with nothing added when there are
    // no ports.
    bool enumPorts(std::vector<std::string>& names) override;
    LookedUpCall addPortEx(PORT_INFO_1A& port, const char* monitor) override;
    bool deletePort(const char* port) override;
    bool addMonitor(MONITOR_INFO_2A& monitor) override;
    bool deleteMonitor(const char* environment, const char* monitor) override;
    bool addPrinterDriver(DRIVER_INFO_3A& driver) override;
    bool deletePrinterDriverEx(const char* environment, const char* driver, DWORD flags, DWORD version) override;
    HANDLE addPrinter(PRINTER_INFO_2A& printer) override;
    // Null means the printer could not be opened; any other handle must go to closePrinter.
    HANDLE openPrinter(const char* name, PRINTER_DEFAULTSA* defaults) override;
    bool deletePrinter(HANDLE printer) override;
    bool closePrinter(HANDLE printer) override;
    HANDLE openProcessToken(DWORD access) override;
    bool lookupPrivilegeValue(const char* privilege, LUID& luid) override;
    // True only when the privileges were really enabled, not merely when the call went through.
    bool adjustTokenPrivileges(HANDLE token, TOKEN_PRIVILEGES& privileges) override;
    bool closeHandle(HANDLE handle) override;
};

}  // namespace setup
