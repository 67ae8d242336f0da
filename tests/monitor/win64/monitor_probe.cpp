// A job through the port monitor's own functions, for its test against
// Wine's spooler: the job is the spooler's (a printer on the port "KORVI",
// Wine's PostScript driver standing in for ours), the port calls are made
// straight into velmodf.dll, as the spooler would make them.
//
//   monitor_probe job DLL PRINTER
//
// Adds PRINTER on "KORVI", starts a document on it (the spooler's job), then
// opens the port, starts the job on it, writes 1 MB, ends and closes it, and
// prints what each call gave and whether the spooler still holds the job:
//   job|ID
//   call|NAME|1 or 0|ERROR
//   queued|1 or 0   after the port's end of the job
// The printer is deleted again. Exit code 0 when everything could be asked.
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char* s) {
  int size = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring out(size > 0 ? size : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), size);
  out.resize(out.size() - 1);
  return out;
}

void report(const char* name, BOOL done) {
  std::printf("call|%s|%d|%lu\n", name, done ? 1 : 0, done ? 0ul : GetLastError());
}

// Whether the printer's queue holds the job.
bool queued(HANDLE printer, DWORD job) {
  DWORD needed = 0;
  GetJobW(printer, job, 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  return GetJobW(printer, job, 1, buffer.data(), needed, &needed) != FALSE;
}

HANDLE addPrinter(std::wstring name) {
  WCHAR driverName[] = L"VelmoPDF monitor test";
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

int job(const std::wstring& dll, std::wstring printerName) {
  HMODULE module = LoadLibraryW(dll.c_str());
  auto init = module ? reinterpret_cast<decltype(&InitializePrintMonitor2)>(
                           reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitor2")))
                     : nullptr;
  if (init == nullptr) {
    std::fprintf(stderr, "cannot load InitializePrintMonitor2 from the monitor (error %lu)\n", GetLastError());
    return 1;
  }
  MONITORINIT monitorInit{};
  monitorInit.cbSize = sizeof monitorInit;
  monitorInit.bLocal = TRUE;
  HANDLE monitor = nullptr;
  MONITOR2* table = init(&monitorInit, &monitor);
  if (table == nullptr) {
    std::fprintf(stderr, "InitializePrintMonitor2 failed (error %lu)\n", GetLastError());
    return 1;
  }

  HANDLE printer = addPrinter(printerName);
  if (printer == nullptr) {
    std::fprintf(stderr, "cannot add the printer (error %lu)\n", GetLastError());
    return 1;
  }
  WCHAR document[] = L"monitor test";
  DOC_INFO_1W doc{document, nullptr, nullptr};
  const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
  report("StartDocPrinter", jobId != 0);
  std::printf("job|%lu\n", jobId);
  std::fflush(stdout);

  WCHAR portName[] = L"KORVI";
  HANDLE port = nullptr;
  report("OpenPort", table->pfnOpenPort(monitor, portName, &port));
  report("StartDocPort", table->pfnStartDocPort(port, printerName.data(), jobId, 1, reinterpret_cast<BYTE*>(&doc)));
  std::vector<BYTE> data(1 << 20, 0x25);
  DWORD written = 0;
  BOOL wrote = table->pfnWritePort(port, data.data(), static_cast<DWORD>(data.size()), &written);
  report("WritePort", wrote && written == data.size());
  report("EndDocPort", table->pfnEndDocPort(port));
  report("ClosePort", table->pfnClosePort(port));
  std::printf("queued|%d\n", queued(printer, jobId) ? 1 : 0);

  if (queued(printer, jobId)) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE);
  EndDocPrinter(printer);
  DeletePrinter(printer);
  ClosePrinter(printer);
  table->pfnShutdown(monitor);
  FreeLibrary(module);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "job") {
    const int status = job(wide(argv[2]), wide(argv[3]));
    std::fflush(stdout);
    return status;
  }
  std::fprintf(stderr, "usage: monitor_probe job DLL PRINTER\n");
  return 2;
}
