// The spooler's port records that the monitor fills in (EnumPorts levels 1
// and 2). On Windows they come from the toolchain's <winspool.h>; the host
// declares the same names, so the monitor's answers are tested there too.
#pragma once

#include "platform/lasterror.h"
#include "platform/wintypes.h"

#ifdef _WIN32
#include <winspool.h>
#else
struct PORT_INFO_1W {
    WCHAR* pName;
};

struct PORT_INFO_2W {
    WCHAR* pPortName;
    WCHAR* pMonitorName;
    WCHAR* pDescription;
    DWORD fPortType;
    DWORD Reserved;
};

constexpr DWORD PORT_TYPE_WRITE = 0x1;
#endif
