// velmodf, the port monitor "VelmoPDFMon" of the 64-bit driver set: it
// provides the one port, "KORVI", that the printer prints to. The graphics
// driver writes the PDF itself, so the port takes whatever the spooler sends
// and keeps none of it. This part holds the monitor's answers without the
// spooler: the port's records, the names it takes, the Xcv queries;
// win32/monitor_entry.cpp hands them to the spooler in its MONITOR2 table.
#pragma once

#include "monitor/port_records.h"

namespace velmodf {

inline constexpr WCHAR kPortName[] = UTF16("KORVI");
inline constexpr WCHAR kMonitorName[] = UTF16("VelmoPDFMon");
inline constexpr WCHAR kPortDescription[] = UTF16("VelmoPDF Pro port");

// Whether `name` (NUL-terminated, or null) names the port, in any case.
bool isOurPort(const WCHAR* name);

// EnumPorts: the port's record at `level` (1: PORT_INFO_1W, 2: PORT_INFO_2W)
// in `buffer` of `size` bytes, its strings after it. ERROR_SUCCESS with
// `returned` 1; ERROR_INSUFFICIENT_BUFFER when the buffer is null or too
// small, with nothing written; ERROR_INVALID_LEVEL for another level.
// `needed` is always the size the level takes (0 for an unknown level).
DWORD listPorts(DWORD level, BYTE* buffer, DWORD size, DWORD& needed, DWORD& returned);

// XcvDataPort: the answer to the query `dataName` with its input (a
// NUL-terminated port name, read no further than `inputSize` bytes):
//   "PortExists"   a DWORD, 1 for the port and 0 for any other name
//   "PortIsValid"  ERROR_SUCCESS for the port, ERROR_INVALID_NAME otherwise
//   "AddPort"      ERROR_ALREADY_EXISTS for the port; no other is added (ERROR_NOT_SUPPORTED)
//   "DeletePort"   the port goes with its monitor (ERROR_NOT_SUPPORTED); ERROR_UNKNOWN_PORT otherwise
//   "MonitorUI"    there is nothing to configure: no user-interface DLL (ERROR_NOT_SUPPORTED)
// and ERROR_INVALID_PARAMETER for any other query. `needed` is the output
// size the query takes; a short output buffer is ERROR_INSUFFICIENT_BUFFER.
DWORD answerXcvQuery(const WCHAR* dataName, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
                     DWORD& needed);

}  // namespace velmodf
