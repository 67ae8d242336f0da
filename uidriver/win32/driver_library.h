// A library of the printer's driver set (the engine korvicore, the merge
// library korvipdc), loaded from the spooler's driver directory at the moment
// of use and freed when the object goes. The user-interface code calls into
// these libraries only now and then, so it keeps no lasting link to them: a
// missing library or export means the feature is skipped, never a failure.
#pragma once

#include <windows.h>

#include <string>

namespace korvipdu {

// The path of a library of the driver set: the system directory, then the
// 32-bit version-3 driver directory, then `fileName`. Empty when the system
// directory cannot be told.
std::wstring driverLibraryPath(const wchar_t* fileName);

class DriverLibrary {
 public:
  explicit DriverLibrary(const wchar_t* fileName);
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  // The export `name` as a function of type `Function`; null when the
  // library is not loaded or lacks it.
  template <typename Function>
  Function find(const char* name) const {
    if (module_ == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace korvipdu
