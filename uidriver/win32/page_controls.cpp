/*
 * Wraps the window messages with which the pages read and set their controls. The control helpers
 * look the control up by id on every call and hold no state of their own. attachPage has to run
 * first in a page's life: it stores the sheet context in the page window, where pageContext finds
 * it again. The list helpers keep a number beside each row, so a selection is set and read by that
 * number and not by row position.
 */
#include "uidriver/win32/page_controls.h"

#include "uidriver/win32/module.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

namespace korvipdu {

SheetContext* attachPage(HWND page, LPARAM initParam, int index) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
    auto* context = sheetPage ? reinterpret_cast<SheetContext*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    if (context && index >= 0 && index < kSettingsPageCount) context->pages[index] = page;
    return context;
}

SheetContext* pageContext(HWND page) {
    return reinterpret_cast<SheetContext*>(GetWindowLongPtrW(page, DWLP_USER));
}

WString itemText(HWND page, int id) {
    HWND item = GetDlgItem(page, id);
    const int length = item ? GetWindowTextLengthW(item) : 0;
    if (length <= 0) return {};
    // One more unit for the terminator: a text of 3 units needs 4. The length announced beforehand
    // may be too large, so the count actually copied decides the result.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int got = GetWindowTextW(item, buffer.data(), length + 1);
    return WString(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

void setItemText(HWND page, int id, WStringView text) { SetDlgItemTextW(page, id, WString(text).c_str()); }

bool isChecked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void setChecked(HWND page, int id, bool checked) { CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED); }

void enableItems(HWND page, std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        if (HWND item = GetDlgItem(page, id)) EnableWindow(item, enabled);
}

void showItems(HWND page, std::initializer_list<int> ids, bool shown) {
    for (int id : ids)
        if (HWND item = GetDlgItem(page, id)) ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

void addListItem(HWND page, int id, WStringView text, int value) {
    // The row index is taken from the reply because a sorted list need not put the new row last; a
    // negative reply means no row was added.
    const LRESULT at = SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WString(text).c_str()));
    if (at >= 0) SendDlgItemMessageW(page, id, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
}

void addListStrings(HWND page, int id, std::initializer_list<UINT> stringIds) {
    int value = 0;
    // A missing string still uses up its number, so the values after it do not shift.
    for (UINT stringId : stringIds) addListItem(page, id, loadText(stringId), value++);
}

void selectListValue(HWND page, int id, int value) {
    const LRESULT count = SendDlgItemMessageW(page, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendDlgItemMessageW(page, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    // No row carries the value: the selection is cleared, and selectedListValue then gives -1.
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int selectedListValue(HWND page, int id) {
    const LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return -1;
    return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

}  // namespace korvipdu
