// The Output Options page's dialog procedure: the destination, what to do
// with an existing file, and the files to attach. The folder chooser is the
// engine's OpenFolderEx, loaded from the driver directory when the button is
// pressed; without it the button does nothing.
#include "uidriver/pages/output_page.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/driver_library.h"
#include "uidriver/win32/page_controls.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;

namespace korvipdu {

namespace {

using OpenFolderFunction = BOOL(WINAPI*)(HWND owner, wchar_t* path);

// The numbers are the destinationMode values that init turns back into buttons: 0 prompt, 1
// folder, 2 file. The prompt button is never queried; it is the fallback, so a page with none of
// the three checked also reads as 0.
int checkedMode(HWND page) {
    if (isChecked(page, IDC_OUT_TO_FOLDER)) return 1;
    if (isChecked(page, IDC_OUT_TO_FILE)) return 2;
    return 0;
}

// Works from the buttons as they stand, not from the record, so the radio buttons have to be set
// before this runs. Only destinationMode is filled in; the other fields of c keep their defaults.
void applyEnabling(HWND page) {
    pages::OutputControls c;
    c.destinationMode = checkedMode(page);
    const pages::OutputEnabling e = pages::outputEnabling(c);
    enableItems(page, {IDC_OUT_FOLDER, IDC_OUT_FOLDER_BROWSE, IDC_OUT_FOLDER_NOTE}, e.folder);
    enableItems(page, {IDC_OUT_FILE, IDC_OUT_FILE_BROWSE, IDC_OUT_FILE_NOTE}, e.file);
}

std::vector<WString> attachments(HWND page) {
    std::vector<WString> paths;
    const LRESULT count = SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator, hence the extra element in the buffer below.
        // LB_ERR is negative, so the test skips a failed query as well as an empty entry; a failed
        // LB_GETCOUNT likewise gives a loop that never runs.
        const LRESULT length = SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length <= 0) continue;
        std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
        SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_GETTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text.data()));
        paths.emplace_back(text.data());
    }
    return paths;
}

void addAttachment(HWND page, const WString& path) {
    SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// A Save-As dialog owned by the page; empty when the user cancels.
WString chooseFile(HWND page, const wchar_t* filter) {
    // The dialog takes its initial file name from this buffer, so it has to start as an empty
    // string.
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = page;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    // OFN_SHOWHELP needs the owner window set above. OFN_OVERWRITEPROMPT is absent, so picking an
    // existing file raises no question here.
    ofn.Flags = OFN_LONGNAMES | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY;
    // Zero means a cancel or a dialog error; both become the empty string that the callers test
    // for.
    return GetSaveFileNameW(&ofn) ? WString(file) : WString();
}

void chooseFolder(HWND page) {
    DriverLibrary engine(DriverSetLibrary::Engine);
    auto openFolder = engine.find<OpenFolderFunction>("OpenFolderEx");
    if (!openFolder) return;
    wchar_t folder[MAX_PATH] = {};
    if (openFolder(page, folder)) setItemText(page, IDC_OUT_FOLDER, folder);
}

void command(HWND page, int id, int code) {
    // Edit and list box notifications also arrive as WM_COMMAND; only button clicks matter here.
    // The existing-file buttons have no case below because enabling depends on the destination
    // alone.
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDC_OUT_PROMPT:
    case IDC_OUT_TO_FOLDER:
    case IDC_OUT_TO_FILE:
        applyEnabling(page);
        break;
    case IDC_OUT_FOLDER_BROWSE:
        chooseFolder(page);
        break;
    case IDC_OUT_FILE_BROWSE: {
        // The filter is a list of null-separated pairs that must end in two nulls: the last one
        // written here and the literal's own terminator.
        const WString file = chooseFile(page, L"PDF Files(*.pdf)\0*.pdf\0All Files(*.*)\0*.*\0");
        if (!file.empty()) setItemText(page, IDC_OUT_FILE, file);
        break;
    }
    case IDC_OUT_ADD_ATTACHMENT: {
        const WString file = chooseFile(page, L"All Files(*.*)\0*.*\0");
        if (!file.empty()) addAttachment(page, file);
        break;
    }
    case IDC_OUT_DELETE_ATTACHMENT: {
        const LRESULT at = SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL gives LB_ERR when nothing is selected, and the click then changes nothing.
        if (at != LB_ERR) SendDlgItemMessageW(page, IDC_OUT_ATTACHMENTS, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
        break;
    }
    default:
        break;
    }
}

void init(HWND page, const DriverSettings& s) {
    const pages::OutputControls c = pages::outputInit(s);
    for (int id : {IDC_OUT_FOLDER, IDC_OUT_FILE}) SendDlgItemMessageW(page, id, EM_LIMITTEXT, pages::kMaxPath, 0);
    setChecked(page, IDC_OUT_PROMPT, c.destinationMode == 0);
    setChecked(page, IDC_OUT_TO_FOLDER, c.destinationMode == 1);
    setChecked(page, IDC_OUT_TO_FILE, c.destinationMode == 2);
    setChecked(page, IDC_OUT_CONFIRM, c.existingFileAction == 0);
    setChecked(page, IDC_OUT_OVERWRITE, c.existingFileAction == 1);
    setChecked(page, IDC_OUT_APPEND, c.existingFileAction == 2);
    setChecked(page, IDC_OUT_INSERT, c.existingFileAction == 3);
    setItemText(page, IDC_OUT_FOLDER, c.folder);
    setItemText(page, IDC_OUT_FILE, c.file);
    applyEnabling(page);
    for (const WString& path : c.attachments) addAttachment(page, path);
    addListStrings(page, IDC_OUT_PDFA, {IDS_PDFA_NONE, IDS_PDFA_1B, IDS_PDFA_2B, IDS_PDFA_3B});
    selectListValue(page, IDC_OUT_PDFA, c.pdfaConformance);
}

}  // namespace

pages::PageResult applyOutputPage(HWND page, DriverDevmode& record) {
    pages::OutputControls c;
    c.destinationMode = checkedMode(page);
    c.folder = itemText(page, IDC_OUT_FOLDER);
    c.file = itemText(page, IDC_OUT_FILE);
    c.existingFileAction = isChecked(page, IDC_OUT_OVERWRITE) ? 1
                           : isChecked(page, IDC_OUT_APPEND)  ? 2
                           : isChecked(page, IDC_OUT_INSERT)  ? 3
                                                              : 0;
    c.attachments = attachments(page);
    c.pdfaConformance = std::max(selectedListValue(page, IDC_OUT_PDFA), 0);
    return pages::outputApply(c, record.settings);
}

INT_PTR CALLBACK outputPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Without a context there is no record to show, so the controls are left as the template
        // made them. TRUE is returned either way, which lets the dialog manager set the initial
        // focus.
        if (SheetContext* context = attachPage(page, lParam, kOutputPage)) init(page, context->record.settings);
        return TRUE;
    case WM_COMMAND:
        command(page, commandId(wParam), commandCode(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
