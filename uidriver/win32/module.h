// The user-interface DLL's own module on Windows: its handle (for its dialogs,
// strings and icons), its string table, and its manifest, which binds the
// windows it creates to version 6 of the common controls. The DLL runs inside
// the application's process, whose own manifest may bind version 5, so every
// dialog and page is created inside a ManifestScope (or, for property pages,
// with manifestContext() in the page's activation context).
#pragma once

#include <windows.h>

#include <string>

namespace korvipdu {

// The DLL's module handle, kept by DllMain; the process's own module when the
// code is linked into a program (the unit tests).
HINSTANCE driverModule();
// For a program that links this code and shows the texts of a build's DLL
// (the dialog tests): driverModule() is that DLL from now on.
void useResourcesOf(HINSTANCE module);

// A string of the DLL's string table; empty when the id has none.
std::wstring loadText(UINT id);

// The activation context of the DLL's manifest, made on first use and kept
// for the life of the process; INVALID_HANDLE_VALUE when it cannot be made
// (the windows then get whatever the application binds).
HANDLE manifestContext();

// Activates the manifest's context for the life of the scope.
class ManifestScope {
 public:
  ManifestScope();
  ~ManifestScope();
  ManifestScope(const ManifestScope&) = delete;
  ManifestScope& operator=(const ManifestScope&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

}  // namespace korvipdu
