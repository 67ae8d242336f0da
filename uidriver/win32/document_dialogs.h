// The document events' dialogs: Document Properties (109), Confirmation
// (112) and the Save-As dialog with its extension (1536). Each is created
// inside the DLL's manifest scope; `resources` is the module holding the
// templates (the driver's own, or a build loaded by a test).
#pragma once

#include "engine/pdf/records.h"
#include "uidriver/events/save_system.h"
#include "uidriver/win32/module.h"

#include <windows.h>
#include <commdlg.h>

#include <string>

namespace korvipdu {

// Dialog 109 on `info`: OK copies the five edits back (each cut to its
// field) and gives true; Cancel leaves `info` as it was.
bool showDocumentProperties(HWND owner, DocInfoBlock& info, HINSTANCE resources = driverModule());

// Dialog 112, "Overwrite existing file" preselected: 1 overwrite, 2 append,
// 3 insert at the beginning; 0 when cancelled.
int showConfirmation(HWND owner, HINSTANCE resources = driverModule());

// GetSaveFileNameW with the PDF filter and the extension template, whose
// button opens Document Properties on `info`. `path` comes in with the
// suggested name and goes out with the chosen path, as the user typed it.
Answer showSaveAs(HWND owner, std::wstring& path, DocInfoBlock& info, HINSTANCE resources = driverModule());

// The flags of the Save-As dialog: long names, Explorer style, the path
// must exist, our template and hook, and the Help button.
constexpr DWORD kSaveAsFlags =
    OFN_LONGNAMES | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_SHOWHELP;
static_assert(kSaveAsFlags == 0x280870);

}  // namespace korvipdu
