#include "uidriver/win32/driver_library.h"

namespace korvipdu {

std::wstring driverLibraryPath(const wchar_t* fileName) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::wstring path(system, length);
  path += L"\\spool\\drivers\\w32x86\\3\\";
  path += fileName;
  return path;
}

DriverLibrary::DriverLibrary(const wchar_t* fileName) {
  const std::wstring path = driverLibraryPath(fileName);
  // A full path only: the library must never be found on the search path.
  if (!path.empty()) module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

DriverLibrary::~DriverLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace korvipdu
