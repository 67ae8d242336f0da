// The spooler and system calls the installer makes, behind one interface, so
// that the installer's steps run against winspool, advapi32 and kernel32 on
// Windows (win32_spooler_calls.cpp) and against a recording stand-in in the
// tests. Each method is one Windows call with the same arguments, less the
// server name (always the local machine) and the window handle. The records
// are the Windows ones; the host declares the same names.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <winspool.h>
#else
struct PORT_INFO_1A {
    char* pName;
};

struct MONITOR_INFO_2A {
    char* pName;
    char* pEnvironment;
    char* pDLLName;
};

struct DRIVER_INFO_3A {
    DWORD cVersion;
    char* pName;
    char* pEnvironment;
    char* pDriverPath;
    char* pDataFile;
    char* pConfigFile;
    char* pHelpFile;
    char* pDependentFiles;
    char* pMonitorName;
    char* pDefaultDataType;
};

struct PRINTER_INFO_2A {
    char* pServerName;
    char* pPrinterName;
    char* pShareName;
    char* pPortName;
    char* pDriverName;
    char* pComment;
    char* pLocation;
    void* pDevMode;
    char* pSepFile;
    char* pPrintProcessor;
    char* pDatatype;
    char* pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_DEFAULTSA {
    char* pDatatype;
    void* pDevMode;
    DWORD DesiredAccess;
};

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;
constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
constexpr DWORD DPD_DELETE_UNUSED_FILES = 0x00000001;
#endif

namespace setup {

// A function the installer looks up by name before calling it.
enum class LookedUpCall {
    Done,     // the call succeeded
    Failed,   // the call failed
    Missing,  // the function (or its DLL) is not there
};

class SpoolerCalls {
public:
    virtual ~SpoolerCalls() = default;

    // %windir%, or the system's Windows folder when the variable is not set.
    virtual std::string windowsFolder() = 0;
    virtual bool fileExists(const std::string& path) = 0;

    // Whether this program is a 64-bit build, which runs only on 64-bit
    // Windows (the tests' build; the product is 32-bit).
    virtual bool programIs64Bit() = 0;
    // IsWow64Process for this process, looked up in kernel32.
    virtual LookedUpCall isWow64Process(BOOL& wow64) = 0;

    // EnumPortsA at level 1, first asking for the size: the ports' names.
    virtual bool enumPorts(std::vector<std::string>& names) = 0;
    // AddPortExA at level 1, looked up in winspool.drv.
    virtual LookedUpCall addPortEx(PORT_INFO_1A& port, const char* monitor) = 0;
    virtual bool deletePort(const char* port) = 0;

    virtual bool addMonitor(MONITOR_INFO_2A& monitor) = 0;
    virtual bool deleteMonitor(const char* environment, const char* monitor) = 0;

    virtual bool addPrinterDriver(DRIVER_INFO_3A& driver) = 0;
    virtual bool deletePrinterDriverEx(const char* environment, const char* driver, DWORD flags, DWORD version) = 0;

    // AddPrinterA at level 2: the new printer's handle, or null.
    virtual HANDLE addPrinter(PRINTER_INFO_2A& printer) = 0;
    // OpenPrinterA; `defaults` may be null.
    virtual HANDLE openPrinter(const char* name, PRINTER_DEFAULTSA* defaults) = 0;
    virtual bool deletePrinter(HANDLE printer) = 0;
    virtual bool closePrinter(HANDLE printer) = 0;

    // The current process's token, with `access`; null when it cannot be opened.
    virtual HANDLE openProcessToken(DWORD access) = 0;
    virtual bool lookupPrivilegeValue(const char* privilege, LUID& luid) = 0;
    virtual bool adjustTokenPrivileges(HANDLE token, TOKEN_PRIVILEGES& privileges) = 0;
    virtual bool closeHandle(HANDLE handle) = 0;
};

}  // namespace setup
