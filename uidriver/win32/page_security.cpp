// The Document Security page's dialog procedure: moves values between the
// controls and pages/security_page.h.
#include "uidriver/pages/security_page.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/page_controls.h"

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;

namespace korvipdu {

namespace {

pages::SecurityControls readControls(HWND page) {
    pages::SecurityControls c;
    c.useUserPassword = isChecked(page, IDC_SEC_USE_USER_PASSWORD);
    c.useOwnerPassword = isChecked(page, IDC_SEC_USE_OWNER_PASSWORD);
    c.userPassword = itemText(page, IDC_SEC_USER_PASSWORD);
    c.ownerPassword = itemText(page, IDC_SEC_OWNER_PASSWORD);
    c.printPermission = selectedListValue(page, IDC_SEC_PRINT);
    c.changePermission = selectedListValue(page, IDC_SEC_CHANGE);
    c.encryptionMethod = selectedListValue(page, IDC_SEC_ENCRYPTION);
    c.allowCopy = isChecked(page, IDC_SEC_ALLOW_COPY);
    c.allowAccessibility = isChecked(page, IDC_SEC_ALLOW_ACCESSIBILITY);
    return c;
}

void applyEnabling(HWND page) {
    const pages::SecurityEnabling e = pages::securityEnabling(readControls(page));
    enableItems(page, {IDC_SEC_USER_PASSWORD}, e.userPassword);
    enableItems(page, {IDC_SEC_ENCRYPTION, IDC_SEC_ENCRYPTION_LABEL}, e.encryption);
    enableItems(page,
                {IDC_SEC_OWNER_PASSWORD, IDC_SEC_PRINT, IDC_SEC_CHANGE, IDC_SEC_ALLOW_COPY, IDC_SEC_PRINT_LABEL,
                 IDC_SEC_CHANGE_LABEL},
                e.permissions);
    enableItems(page, {IDC_SEC_ALLOW_ACCESSIBILITY}, e.accessibility);
}

void init(HWND page, const DriverSettings& s) {
    const pages::SecurityControls c = pages::securityInit(s);
    addListStrings(page, IDC_SEC_PRINT, {IDS_PERMISSION_NONE, IDS_PRINT_LOW, IDS_PRINT_HIGH});
    addListStrings(page, IDC_SEC_CHANGE,
                   {IDS_PERMISSION_NONE, IDS_CHANGE_PAGES, IDS_CHANGE_FORMS, IDS_CHANGE_COMMENTS, IDS_CHANGE_ANY});
    addListStrings(page, IDC_SEC_ENCRYPTION, {IDS_ENCRYPTION_AES256, IDS_ENCRYPTION_RC4});
    selectListValue(page, IDC_SEC_PRINT, c.printPermission);
    selectListValue(page, IDC_SEC_ENCRYPTION, c.encryptionMethod);
    selectListValue(page, IDC_SEC_CHANGE, c.changePermission);
    setChecked(page, IDC_SEC_USE_USER_PASSWORD, c.useUserPassword);
    setChecked(page, IDC_SEC_USE_OWNER_PASSWORD, c.useOwnerPassword);
    setChecked(page, IDC_SEC_ALLOW_COPY, c.allowCopy);
    setChecked(page, IDC_SEC_ALLOW_ACCESSIBILITY, c.allowAccessibility);
    for (int id : {IDC_SEC_USER_PASSWORD, IDC_SEC_OWNER_PASSWORD})
        SendDlgItemMessageW(page, id, EM_LIMITTEXT, pages::kMaxPassword, 0);
    setItemText(page, IDC_SEC_USER_PASSWORD, c.userPassword);
    setItemText(page, IDC_SEC_OWNER_PASSWORD, c.ownerPassword);
    applyEnabling(page);
}

}  // namespace

// Only the settings part of the record is handed on. The result goes back to the sheet's apply
// step, which shows the refusal if there is one.
pages::PageResult applySecurityPage(HWND page, DriverDevmode& record) {
    return pages::securityApply(readControls(page), record.settings);
}

INT_PTR CALLBACK securityPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (SheetContext* context = attachPage(page, lParam, kSecurityPage)) init(page, context->record.settings);
        return TRUE;
    case WM_COMMAND:
        // Only these three boxes refresh the enabling. Changes to the lists and password fields
        // need no handling here, because their contents are read from the controls when the page
        // is applied.
        switch (commandId(wParam)) {
        case IDC_SEC_USE_USER_PASSWORD:
        case IDC_SEC_USE_OWNER_PASSWORD:
        case IDC_SEC_ALLOW_COPY:
            if (commandCode(wParam) == BN_CLICKED) applyEnabling(page);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
