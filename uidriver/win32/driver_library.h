// A library of the printer's driver set (the engine and the merge library),
// loaded from the spooler's driver directory at the moment of use and freed
// when the object goes. The user-interface code calls into these libraries
// only now and then, so it keeps no lasting link to them: a missing library
// or export means the feature is skipped, never a failure.
#pragma once

#include <windows.h>

#include <string>

namespace korvipdu {

// What the user-interface driver calls into.
enum class DriverSetLibrary {
  Engine,  // AddColorProfile, OpenFolderEx
  Merge,   // MergePDF
};

// The file of `library` in the driver set of this build's platform:
// korvicore.dll and korvipdc.dll in the 32-bit set, velmopd.dll (the engine
// and the merge library in one) in the 64-bit set.
const wchar_t* driverSetFile(DriverSetLibrary library);

// The path of a file of the driver set: the system directory, then the
// version-3 driver directory of this build's platform (w32x86\3, x64\3),
// then `fileName`. Empty when the system directory cannot be told.
std::wstring driverLibraryPath(const wchar_t* fileName);

class DriverLibrary {
 public:
  explicit DriverLibrary(DriverSetLibrary library);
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
