// The About page: static texts only; it reads and changes nothing.
#include "uidriver/win32/page_controls.h"

namespace korvipdu {

INT_PTR CALLBACK aboutPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    attachPage(page, lParam, -1);
    return TRUE;
}

}  // namespace korvipdu
