// The sheet-host plumbing: the sheet description with one dialog page per
// tab, the host's reasons (init, info header, result, destroy) and the apply
// callback that reads the pages shown so far into the sheet's record.
#include "uidriver/win32/sheet_host.h"

#include "platform/entry_guard.h"
#include "uidriver/pages/output_page.h"
#include "uidriver/pages/sheet_record.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/module.h"
#include "uidriver/win32/sheet_context.h"

#include <memory>
#include <string>
#include <vector>

using velmocommon::DriverDevmode;

namespace korvipdu {

namespace {

// Ties a tab's dialog procedure to its template and to the string that names it; describe turns
// each entry into one page.
struct PageEntry {
    DLGPROC procedure;
    WORD dialog;
    UINT tab;
};

// The first six entries must stay in SettingsPage order, because applyPages uses one index for the
// page windows, the apply steps and the tab names here. About comes last and has no apply step.
constexpr PageEntry kDocumentPages[] = {
    {generalPageProc, IDD_PAGE_GENERAL, IDS_TAB_GENERAL},    {imagePageProc, IDD_PAGE_IMAGE, IDS_TAB_IMAGE},
    {fontPageProc, IDD_PAGE_FONT, IDS_TAB_FONT},             {colorPageProc, IDD_PAGE_COLOR, IDS_TAB_COLOR},
    {securityPageProc, IDD_PAGE_SECURITY, IDS_TAB_SECURITY}, {outputPageProc, IDD_PAGE_OUTPUT, IDS_TAB_OUTPUT},
    {aboutPageProc, IDD_PAGE_ABOUT, IDS_TAB_ABOUT},
};
constexpr PageEntry kDevicePages[] = {{aboutPageProc, IDD_PAGE_ABOUT, IDS_TAB_ABOUT}};

using ApplyStep = pages::PageResult (*)(HWND, DriverDevmode&);
// Also indexed by SettingsPage; a step out of place would read one page's controls from another
// page's window.
constexpr ApplyStep kApplySteps[kSettingsPageCount] = {applyGeneralPage,  applyImagePage,    applyFontPage,
                                                       applyColorPage,    applySecurityPage, applyOutputPage};

constexpr WORD kCallerVersion = 0x400;
constexpr LONG kFailed = -1;

}  // namespace

// Everything the host is handed, owned by the sheet until it is destroyed.
struct SheetDescription {
    // Holds raw pointers into the members below, so once describe has filled them in, the vectors
    // and strings must not change and the object must not move.
    COMPROPSHEETUI sheet{};
    std::vector<DLGPAGE> pages;
    std::vector<OPTITEM> items;
    std::vector<std::wstring> tabNames;
    std::wstring callerName = L"VelmoPDF";
};

namespace {

// Only the pointer type changes; the text stays wide. The pointer is good for as long as the
// string is neither changed nor moved.
LPTSTR hostText(std::wstring& text) { return reinterpret_cast<LPTSTR>(text.data()); }

template <std::size_t N>
std::unique_ptr<SheetDescription> describe(SheetContext& context, const PageEntry (&entries)[N],
                                           _CPSUICALLBACK callback) {
    auto d = std::make_unique<SheetDescription>();
    d->tabNames.reserve(N);
    // All names are in place before the loop below takes pointers to them. Growing the vector
    // afterwards could move short strings along with their characters and leave pTabName dangling.
    for (const PageEntry& entry : entries) d->tabNames.push_back(loadText(entry.tab));
    for (std::size_t i = 0; i < N; ++i) {
        DLGPAGE page{};
        page.cbSize = sizeof page;
        page.DlgProc = entries[i].procedure;
        page.pTabName = hostText(d->tabNames[i]);
        page.DlgTemplateID = entries[i].dialog;
        d->pages.push_back(page);
        // The pages are dialog pages: their items carry only the page index.
        OPTITEM item{};
        item.cbSize = sizeof item;
        item.DlgPageIdx = static_cast<BYTE>(i);
        d->items.push_back(item);
    }
    COMPROPSHEETUI& s = d->sheet;
    s.cbSize = sizeof s;
    s.Flags = CPSUIF_UPDATE_PERMISSION;
    s.hInstCaller = driverModule();
    s.pCallerName = hostText(d->callerName);
    // The address comes back to applyCallback as param->UserData, so the context has to stay where
    // it is for the life of the sheet.
    s.UserData = reinterpret_cast<ULONG_PTR>(&context);
    s.pfnCallBack = callback;
    // Taken only after the loop has finished, since push_back may reallocate the arrays.
    s.pOptItem = d->items.data();
    s.cOptItem = static_cast<WORD>(N);
    s.pDlgPage = d->pages.data();
    s.cDlgPage = static_cast<WORD>(N);
    s.CallerVersion = kCallerVersion;
    return d;
}

// Reads every settings page shown so far into a copy of the record; the copy
// replaces the record only when every page could be applied. A page that
// refuses says why and the sheet stays open.
LONG applyPages(SheetContext& context) {
    DriverDevmode next = context.record;
    const auto refuse = [&](int i, const pages::PageResult& result) {
        const std::wstring reason = loadText(result.refusal), title = loadText(kDocumentPages[i].tab);
        MessageBoxW(context.pages[i], reason.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
        return CPSUICB_ACTION_NO_APPLY_EXIT;
    };
    int shown = -1;
    for (int i = 0; i < kSettingsPageCount; ++i) {
        HWND page = context.pages[i];
        if (!page) continue;
        const pages::PageResult result = kApplySteps[i](page, next);
        if (!result.ok()) return refuse(i, result);
        shown = i;
    }
    // Settings of different pages that contradict: told on the Output Options
    // page when it was shown, else on the last page that was.
    if (const pages::PageResult whole = pages::sheetApply(next.settings); !whole.ok() && shown >= 0)
        return refuse(context.pages[kOutputPage] ? kOutputPage : shown, whole);
    context.record = next;
    return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG CALLBACK applyCallback(PCPSUICBPARAM param) {
    // The host calls back for other events too; only the apply request is acted on.
    if (!param || param->Reason != CPSUICB_REASON_APPLYNOW) return CPSUICB_ACTION_NONE;
    auto* context = reinterpret_cast<SheetContext*>(param->UserData);
    if (!context) return CPSUICB_ACTION_NONE;
    return velmo::guardEntry<LONG>(CPSUICB_ACTION_NO_APPLY_EXIT, [&] { return applyPages(*context); });
}

void destroy(PPROPSHEETUI_INFO info) {
    auto* context = reinterpret_cast<SheetContext*>(info->UserData);
    // Cleared before anything is freed, so a repeated destroy finds no context and returns.
    info->UserData = 0;
    if (!context) return;
    // The context holds its description as a plain pointer and will not free it, so it is deleted
    // first, while the pointer can still be reached.
    delete context->description;
    delete context;
}

// The common reasons of both sheets; `device` tells the printer's own sheet.
template <std::size_t N>
LONG runSheet(PPROPSHEETUI_INFO info, LPARAM param, HANDLE printer, const DEVMODEW* callerDevmode,
              LPWSTR printerName, const PageEntry (&entries)[N], _CPSUICALLBACK callback, ULONG_PTR iconId) {
    // SET_RESULT does not appear here because both callers handle it first; a reason without a
    // case is answered with kFailed.
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        // Both objects are held by unique_ptr until the host has accepted the sheet, so the
        // failure return below frees them without further steps.
        auto context = std::make_unique<SheetContext>();
        pages::sheetStartRecord(printer, callerDevmode, context->record);
        auto description = describe(*context, entries, callback);
        // Pages made while the manifest is active get common controls 6.
        ManifestScope manifest;
        DWORD added = 0;
        if (info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                  reinterpret_cast<LPARAM>(&description->sheet),
                                  reinterpret_cast<LPARAM>(&added)) <= 0)
            return kFailed;
        // From here the host's UserData is the only owner, and the destroy reason releases both
        // objects. Releasing moves neither, so the pointers stored in the sheet stay valid.
        context->description = description.release();
        info->UserData = reinterpret_cast<ULONG_PTR>(context.release());
        info->Result = 0;
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
        if (!header) return kFailed;
        // Without an Apply button, the pages are applied when the user confirms the sheet.
        header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        header->pTitle = reinterpret_cast<LPTSTR>(printerName);
        header->hInst = driverModule();
        header->IconID = iconId;
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        destroy(info);
        return 1;
    default:
        return kFailed;
    }
}

}  // namespace

LONG documentSheet(PPROPSHEETUI_INFO info, LPARAM param) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (!header) return kFailed;
    return velmo::guardEntry<LONG>(kFailed, [&]() -> LONG {
        // Handled here and not in runSheet because the record has to go back through this sheet's
        // header.
        if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
            auto* result = reinterpret_cast<SETRESULT_INFO*>(param);
            auto* context = reinterpret_cast<SheetContext*>(info->UserData);
            if (!result) return kFailed;
            // The comparison tells handBackRecord whether the user confirmed. Without a context
            // there is nothing to hand back, but the result is still passed on below.
            if (context) pages::handBackRecord(context->record, result->Result == CPSUI_OK, *header);
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        // The caller's input devmode is passed along as a starting point for the record the pages
        // edit.
        return runSheet(info, param, header->hPrinter, header->pdmIn, header->pszPrinterName, kDocumentPages,
                        applyCallback, 0);
    });
}

// Shows only the About page, so there is no caller devmode, no apply callback and no record to
// hand back. runSheet still creates a context, which means that destroying works as it does for
// the document sheet.
LONG deviceSheet(PPROPSHEETUI_INFO info, LPARAM param) {
    if (!info) return kFailed;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header) return kFailed;
    return velmo::guardEntry<LONG>(kFailed, [&]() -> LONG {
        if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
            auto* result = reinterpret_cast<SETRESULT_INFO*>(param);
            if (!result) return kFailed;
            // Passes the sheet's outcome on to whoever opened it; nothing else depends on it here.
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        return runSheet(info, param, header->hPrinter, nullptr, header->pszPrinterName, kDevicePages, nullptr,
                        IDI_PRINTER);
    });
}

}  // namespace korvipdu

extern "C" LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
    return korvipdu::deviceSheet(info, param);
}
