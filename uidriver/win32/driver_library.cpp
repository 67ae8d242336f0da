#include "uidriver/win32/driver_library.h"

namespace korvipdu {

namespace {

// The spooler keeps each platform's drivers apart; this driver runs only in
// processes of its own platform.
#ifdef _WIN64
constexpr wchar_t kDriverDirectory[] = L"\\spool\\drivers\\x64\\3\\";
#else
constexpr wchar_t kDriverDirectory[] = L"\\spool\\drivers\\w32x86\\3\\";
#endif

}  // namespace

const wchar_t* driverSetFile(DriverSetLibrary library) {
#ifdef _WIN64
  (void)library;
  return L"velmopd.dll";
#else
  return library == DriverSetLibrary::Engine ? L"korvicore.dll" : L"korvipdc.dll";
#endif
}

std::wstring driverLibraryPath(const wchar_t* fileName) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::wstring path(system, length);
  path += kDriverDirectory;
  path += fileName;
  return path;
}

DriverLibrary::DriverLibrary(DriverSetLibrary library) {
  const std::wstring path = driverLibraryPath(driverSetFile(library));
  // A full path only: the library must never be found on the search path.
  if (!path.empty()) module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

DriverLibrary::~DriverLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace korvipdu
