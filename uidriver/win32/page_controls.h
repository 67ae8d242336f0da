// The small moves of every page's dialog procedure: find the sheet context,
// read and set the controls. A control missing from one build (the English
// notes of the Output Options page) is passed over.
#pragma once

#include "platform/wintypes.h"
#include "uidriver/win32/sheet_context.h"

#include <windows.h>

#include <initializer_list>
#include <string>

namespace korvipdu {

// At WM_INITDIALOG: the context from the PROPSHEETPAGE, kept with the page;
// the page's window goes into the context's slot `index` (none for About).
SheetContext* attachPage(HWND page, LPARAM initParam, int index);
// The context kept by attachPage; null before it.
SheetContext* pageContext(HWND page);

WString itemText(HWND page, int id);
void setItemText(HWND page, int id, WStringView text);
bool isChecked(HWND page, int id);
void setChecked(HWND page, int id, bool checked);
void enableItems(HWND page, std::initializer_list<int> ids, bool enabled);
void showItems(HWND page, std::initializer_list<int> ids, bool shown);

// Drop-down lists: items carry their value as item data.
void addListItem(HWND page, int id, WStringView text, int value);
void addListStrings(HWND page, int id, std::initializer_list<UINT> stringIds);  // values 0, 1, ...
void selectListValue(HWND page, int id, int value);
// The selected item's value; -1 when nothing is selected.
int selectedListValue(HWND page, int id);

// The id of the control a WM_COMMAND is about, and its notification.
inline int commandId(WPARAM wParam) { return LOWORD(wParam); }
inline int commandCode(WPARAM wParam) { return HIWORD(wParam); }

}  // namespace korvipdu
