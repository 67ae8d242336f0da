// The monitor's one export: InitializePrintMonitor2 hands the spooler the
// MONITOR2 table of the port "KORVI". The spooler calls these functions from
// any of its threads; each port handle serves one job at a time, and the
// monitor keeps no other state, so nothing here is shared or locked. Every
// function runs inside a guard: nothing may escape into the spooler.
#include "monitor/port_monitor.h"
#include "platform/entry_guard.h"

#include <winspool.h>
#include <winsplp.h>

namespace {

using velmo::guardEntry;

// What a port handle holds: the printer of the job it prints, opened at the
// start of the job to end it with the spooler.
struct Port {
  static constexpr DWORD kTag = 0x54524F50;  // "PORT"
  DWORD tag = kTag;
  HANDLE printer = nullptr;
  DWORD jobId = 0;
};

// An Xcv handle: the port's queries (or the monitor's, for no port).
struct XcvSession {
  static constexpr DWORD kTag = 0x20564358;  // "XCV "
  DWORD tag = kTag;
};

// The handles the spooler gives back are the ones handed out; the tag only
// catches a handle of the other kind.
template <typename Handle>
Handle* handleOf(HANDLE handle) {
  auto* object = static_cast<Handle*>(handle);
  return object != nullptr && object->tag == Handle::kTag ? object : nullptr;
}

BOOL failWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Ends the port's job with the spooler, so that it leaves the queue: the
// graphics driver has written the PDF, nothing more will be printed.
BOOL endJob(Port& port) {
  if (port.printer == nullptr) return TRUE;
  BOOL ended = SetJobW(port.printer, port.jobId, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
  const DWORD error = GetLastError();
  ClosePrinter(port.printer);
  port.printer = nullptr;
  port.jobId = 0;
  if (!ended) SetLastError(error);
  return ended;
}

BOOL WINAPI enumPorts(HANDLE, LPWSTR, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    if (needed == nullptr || returned == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    const DWORD result = velmodf::listPorts(level, ports, size, *needed, *returned);
    return result == ERROR_SUCCESS ? TRUE : failWith(result);
  });
}

BOOL WINAPI openPort(HANDLE, LPWSTR name, PHANDLE handle) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    if (handle == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    *handle = nullptr;
    if (!velmodf::isOurPort(name)) return failWith(ERROR_UNKNOWN_PORT);
    *handle = new Port;
    return TRUE;
  });
}

BOOL WINAPI startDocPort(HANDLE handle, LPWSTR printerName, DWORD jobId, DWORD, LPBYTE) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    Port* port = handleOf<Port>(handle);
    if (port == nullptr) return failWith(ERROR_INVALID_HANDLE);
    if (printerName == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    endJob(*port);  // a job the spooler never ended
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr)) return FALSE;
    port->printer = printer;
    port->jobId = jobId;
    return TRUE;
  });
}

BOOL WINAPI writePort(HANDLE handle, LPBYTE, DWORD size, LPDWORD written) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    if (handleOf<Port>(handle) == nullptr) return failWith(ERROR_INVALID_HANDLE);
    if (written == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    *written = size;  // taken, and kept nowhere
    return TRUE;
  });
}

BOOL WINAPI readPort(HANDLE handle, LPBYTE, DWORD, LPDWORD read) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    if (handleOf<Port>(handle) == nullptr) return failWith(ERROR_INVALID_HANDLE);
    if (read == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    *read = 0;  // the port has nothing to say
    return TRUE;
  });
}

BOOL WINAPI endDocPort(HANDLE handle) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    Port* port = handleOf<Port>(handle);
    return port != nullptr ? endJob(*port) : failWith(ERROR_INVALID_HANDLE);
  });
}

BOOL WINAPI closePort(HANDLE handle) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    Port* port = handleOf<Port>(handle);
    if (port == nullptr) return failWith(ERROR_INVALID_HANDLE);
    endJob(*port);
    port->tag = 0;
    delete port;
    return TRUE;
  });
}

BOOL WINAPI xcvOpenPort(HANDLE, LPCWSTR object, ACCESS_MASK, PHANDLE handle) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    if (handle == nullptr) return failWith(ERROR_INVALID_PARAMETER);
    *handle = nullptr;
    // No object is the monitor itself.
    if (object != nullptr && *object != 0 && !velmodf::isOurPort(object)) return failWith(ERROR_UNKNOWN_PORT);
    *handle = new XcvSession;
    return TRUE;
  });
}

DWORD WINAPI xcvDataPort(HANDLE handle, LPCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output,
                         DWORD outputSize, PDWORD needed) {
  return guardEntry<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    if (handleOf<XcvSession>(handle) == nullptr) return ERROR_INVALID_HANDLE;
    DWORD size = 0;
    const DWORD result = velmodf::answerXcvQuery(dataName, input, inputSize, output, outputSize, size);
    if (needed != nullptr) *needed = size;
    return result;
  });
}

BOOL WINAPI xcvClosePort(HANDLE handle) {
  return guardEntry<BOOL>(FALSE, [&]() -> BOOL {
    XcvSession* session = handleOf<XcvSession>(handle);
    if (session == nullptr) return failWith(ERROR_INVALID_HANDLE);
    session->tag = 0;
    delete session;
    return TRUE;
  });
}

VOID WINAPI shutdownMonitor(HANDLE) {
  // Nothing to free: the ports the spooler opened it closes first.
}

// The functions a port monitor must give; the rest (the old port dialogs,
// language-monitor and bidirectional calls) are left out, as the interface
// allows.
MONITOR2 makeTable() {
  MONITOR2 table = {};
  table.cbSize = sizeof table;
  table.pfnEnumPorts = enumPorts;
  table.pfnOpenPort = openPort;
  table.pfnStartDocPort = startDocPort;
  table.pfnWritePort = writePort;
  table.pfnReadPort = readPort;
  table.pfnEndDocPort = endDocPort;
  table.pfnClosePort = closePort;
  table.pfnXcvOpenPort = xcvOpenPort;
  table.pfnXcvDataPort = xcvDataPort;
  table.pfnXcvClosePort = xcvClosePort;
  table.pfnShutdown = shutdownMonitor;
  return table;
}

MONITOR2 gTable = makeTable();

}  // namespace

extern "C" LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT, PHANDLE monitor) {
  return guardEntry<LPMONITOR2>(nullptr, [&]() -> LPMONITOR2 {
    if (monitor == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The monitor has no state of its own: its handle is its table.
    *monitor = &gTable;
    return &gTable;
  });
}
