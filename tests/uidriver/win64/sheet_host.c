/*
 * Calls a driver's sheet entry point for one reason after another and shows the pages it describes
 * in an ordinary modal property sheet. During INIT the driver calls back into host_function, which
 * turns its description into page handles. Each page runs host_page_proc, which keeps the apply
 * notification for apply_now and passes other messages to the driver's own procedure. All of this
 * shares g_host, so only one sheet can be shown at a time.
 */
#ifndef UNICODE
#define UNICODE
#endif
#include "tests/uidriver/win64/sheet_host.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

enum { kMaxPages = 16 };

/* comctl32 copies dwSize bytes of the page and hands that copy to
 * WM_INITDIALOG: the driver's procedure rides along. */
typedef struct {
  /* Has to stay the first member: host_page_proc gets a pointer to the page and casts it to
     HostPage. */
  PROPSHEETPAGEW page;
  DLGPROC driverProc;
  int index;
} HostPage;

static struct {
  PCOMPROPSHEETUI sheet;
  HPROPSHEETPAGE pages[kMaxPages];
  /* An entry is NULL until its page is first selected, because comctl32 creates page dialogs on
     demand, and again after WM_DESTROY. */
  HWND windows[kMaxPages];
  int count;
  int closedWithOk;
} g_host;

static int first_open_page(void) {
  for (int i = 0; i < g_host.count; ++i)
    if (g_host.windows[i]) return i;
  return -1;
}

static INT_PTR apply_now(HWND page, int index, const PSHNOTIFY *notify) {
  /* Pages after the first open one keep this value and accept, so the driver's callback runs once
     for each press and not once for each page. */
  LONG action = CPSUICB_ACTION_ITEMS_APPLIED;
  /* Every open page is told; the driver's callback reads them all at once. */
  if (index == first_open_page() && g_host.sheet->pfnCallBack) {
    CPSUICBPARAM param;
    memset(&param, 0, sizeof param);
    param.cbSize = sizeof param;
    param.Reason = CPSUICB_REASON_APPLYNOW;
    param.hDlg = page;
    param.pOptItem = g_host.sheet->pOptItem;
    param.cOptItem = g_host.sheet->cOptItem;
    param.UserData = g_host.sheet->UserData;
    action = g_host.sheet->pfnCallBack(&param);
  }
  const int refused = action == CPSUICB_ACTION_NO_APPLY_EXIT;
  /* lParam is TRUE for OK and FALSE for Apply, so an apply followed by Cancel still ends as a
     cancel. */
  if (!refused && notify->lParam && index == first_open_page()) g_host.closedWithOk = 1;
  /* A dialog procedure hands its answer to a notification back through DWLP_MSGRESULT; the TRUE
     returned below only says the message was handled. */
  SetWindowLongPtrW(page, DWLP_MSGRESULT, refused ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR);
  return TRUE;
}

static INT_PTR CALLBACK host_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const HostPage *host = (const HostPage *)lparam;
    SetPropW(page, L"VelmoDriverProc", (HANDLE)host->driverProc);
    /* Stored plus one because GetPropW gives NULL for a missing property: page 0 is kept as 1, and
       a message before WM_INITDIALOG reads as -1. */
    SetPropW(page, L"VelmoPageIndex", (HANDLE)(INT_PTR)(host->index + 1));
    g_host.windows[host->index] = page;
  }
  const int index = (int)(INT_PTR)GetPropW(page, L"VelmoPageIndex") - 1;
  if (message == WM_NOTIFY && ((const NMHDR *)lparam)->code == PSN_APPLY && index >= 0)
    return apply_now(page, index, (const PSHNOTIFY *)lparam);
  if (message == WM_DESTROY && index >= 0) g_host.windows[index] = NULL;
  DLGPROC driver = (DLGPROC)GetPropW(page, L"VelmoDriverProc");
  return driver ? driver(page, message, wparam, lparam) : FALSE;
}

static LONG_PTR CALLBACK host_function(HANDLE sheet, UINT function, LPARAM first, LPARAM second) {
  if (function != CPSFUNC_ADD_PCOMPROPSHEETUIW || !first) return -1;
  PCOMPROPSHEETUI description = (PCOMPROPSHEETUI)first;
  g_host.sheet = description;
  for (int i = 0; i < description->cDlgPage && g_host.count < kMaxPages; ++i) {
    HostPage host;
    memset(&host, 0, sizeof host);
    host.page.dwSize = sizeof host;
    host.page.dwFlags = PSP_USETITLE;
    host.page.hInstance = description->hInstCaller;
    host.page.pszTemplate = MAKEINTRESOURCEW(description->pDlgPage[i].DlgTemplateID);
    host.page.pfnDlgProc = host_page_proc;
    host.page.pszTitle = (LPCWSTR)description->pDlgPage[i].pTabName;
    host.page.lParam = (LPARAM)description->UserData;
    host.driverProc = description->pDlgPage[i].DlgProc;
    host.index = g_host.count;
    g_host.pages[g_host.count] = CreatePropertySheetPageW(&host.page);
    if (!g_host.pages[g_host.count]) return -1;
    ++g_host.count;
  }
  if (second) *(LPDWORD)second = 1;
  return (LONG_PTR)sheet;
}

LONG host_property_sheet(HWND parent, PFNPROPSHEETUI entry, LPARAM init, LPDWORD result) {
  /* Drops the pages and the OK flag of the sheet shown before. */
  memset(&g_host, 0, sizeof g_host);
  PROPSHEETUI_INFO info;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = (HANDLE)&g_host;
  info.pfnComPropSheet = host_function;
  info.lParamInit = init;
  /* DESTROY is sent even when INIT failed or added no page, so the driver gets its closing call on
     this path too. */
  if (entry(&info, 0) <= 0 || g_host.count == 0) {
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    entry(&info, 0);
    return -1;
  }
  PROPSHEETUI_INFO_HEADER header;
  memset(&header, 0, sizeof header);
  header.cbSize = sizeof header;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  entry(&info, (LPARAM)&header);

  PROPSHEETHEADERW sheet;
  memset(&sheet, 0, sizeof sheet);
  sheet.dwSize = sizeof sheet;
  sheet.dwFlags = PSH_DEFAULT | ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                  ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
  sheet.hwndParent = parent;
  sheet.hInstance = header.hInst;
  sheet.pszCaption = (LPCWSTR)header.pTitle;
  sheet.nPages = (UINT)g_host.count;
  sheet.phpage = g_host.pages;
  PropertySheetW(&sheet);

  SETRESULT_INFO set;
  memset(&set, 0, sizeof set);
  set.cbSize = sizeof set;
  set.hSetResult = (HANDLE)&g_host;
  set.Result = g_host.closedWithOk ? CPSUI_OK : CPSUI_CANCEL;
  /* The driver can set info.Result during this call, so it is read before the same struct goes out
     again with DESTROY. */
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  entry(&info, (LPARAM)&set);
  *result = (DWORD)info.Result;
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  entry(&info, 0);
  return 1;
}
