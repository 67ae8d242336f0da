/* Shows every dialog of the user-interface driver's two builds the way the
 * later dialog procedures will, screenshots each into a BMP file and checks
 * that no text is cut: every label, button, radio, check box, group title
 * and the chosen item of every drop-down list must fit its control in the
 * control's own font at the display's resolution.
 *
 *   dialog_shots.exe OUT_FOLDER DLL...
 *
 * The DLL's own manifest (resource 2) is activated, so the controls are those
 * of common controls 6, as under the property-sheet host. Exit status 0 when
 * every text fits, 1 with one line per cut text, 2 when a dialog cannot be
 * shown. Runs on a real display only (Wine's X11 driver under Xvfb). */
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "uidriver/res/resource_ids.h"
#include "tests/uidriver/win64/screen_shot.h"

/* Loads each DLL given and walks through this table of dialog templates: every dialog is created
   with a procedure that does almost nothing, filled from the two sample tables below, shown,
   measured child by child, saved as a bitmap and destroyed. The sample data has to go in before
   the measuring, which reads the text back from the live controls. Failures to load, create or
   save travel up as return values, while cut texts are only counted in one shared counter, and
   wmain merges the two into the exit status. */
static const int kDialogs[] = {IDD_PAGE_GENERAL, IDD_PAGE_IMAGE,    IDD_PAGE_FONT,
                               IDD_PAGE_COLOR,   IDD_PAGE_SECURITY, IDD_PAGE_OUTPUT,
                               IDD_PAGE_ABOUT,   IDD_DOCUMENT_PROPERTIES,
                               IDD_CONFIRMATION, IDD_SAVE_AS_EXTENSION};

/* What the pages will put into their lists: the longest entries, so a list
 * too narrow for its longest text shows up. A string id, or 0 and a text. */
typedef struct {
  /* A non-zero stringId wins over text and is loaded from the DLL under test, so what gets
     measured is the string that DLL really carries. */
  int dialog, control, stringId;
  const wchar_t *text;
} ListEntry;

/* Each list has one row. fill_lists selects index 0 after every insertion, so a second row for the
   same control would not by itself become the chosen, measured item. */
static const ListEntry kListEntries[] = {
    {IDD_PAGE_GENERAL, IDC_GEN_PAPER_LIST, 0, L"FanfoldSTDGerman"},
    {IDD_PAGE_GENERAL, IDC_GEN_RESOLUTION, 0, L"1200 DPI"},
    {IDD_PAGE_IMAGE, IDC_IMG_COLOR_COMPRESSION, 0, L"JPEG2000 (PDF 1.5)"},
    {IDD_PAGE_IMAGE, IDC_IMG_GRAY_COMPRESSION, 0, L"JPEG2000 (PDF 1.5)"},
    {IDD_PAGE_IMAGE, IDC_IMG_MONO_COMPRESSION, 0, L"CCITT Group 4"},
    {IDD_PAGE_IMAGE, IDC_IMG_COLOR_DOWNSAMPLE, IDS_DOWNSAMPLE_AVERAGE, NULL},
    {IDD_PAGE_IMAGE, IDC_IMG_GRAY_DOWNSAMPLE, IDS_DOWNSAMPLE_BICUBIC, NULL},
    {IDD_PAGE_IMAGE, IDC_IMG_MONO_DOWNSAMPLE, IDS_DOWNSAMPLE_AVERAGE, NULL},
    {IDD_PAGE_COLOR, IDC_COLOR_SPACE, IDS_COLOR_SYSTEM_SRGB, NULL},
    {IDD_PAGE_COLOR, IDC_COLOR_INTENT, IDS_INTENT_RELATIVE, NULL},
    {IDD_PAGE_COLOR, IDC_COLOR_RGB_PROFILE, 0, L"sRGB IEC61966-2.1"},
    {IDD_PAGE_COLOR, IDC_COLOR_CMYK_PROFILE, 0, L"Coated FOGRA39 (ISO 12647-2:2004)"},
    {IDD_PAGE_SECURITY, IDC_SEC_PRINT, IDS_PRINT_LOW, NULL},
    {IDD_PAGE_SECURITY, IDC_SEC_CHANGE, IDS_CHANGE_COMMENTS, NULL},
    {IDD_PAGE_SECURITY, IDC_SEC_ENCRYPTION, IDS_ENCRYPTION_AES256, NULL},
    {IDD_PAGE_OUTPUT, IDC_OUT_PDFA, IDS_PDFA_2B, NULL},
};

/* Typical values in the edits and the usual choices checked. */
typedef struct {
  int dialog, control;
  const wchar_t *text; /* NULL: check the button */
} ControlValue;

static const ControlValue kValues[] = {
    {IDD_PAGE_GENERAL, IDC_GEN_PAPER_SIZE, NULL},     {IDD_PAGE_GENERAL, IDC_GEN_WIDTH, L"2159.0"},
    {IDD_PAGE_GENERAL, IDC_GEN_LENGTH, L"2794.0"},    {IDD_PAGE_GENERAL, IDC_GEN_MARGIN, L"6.3"},
    {IDD_PAGE_GENERAL, IDC_GEN_SCALE, L"100"},        {IDD_PAGE_GENERAL, IDC_GEN_PORTRAIT, NULL},
    {IDD_PAGE_GENERAL, IDC_GEN_OPEN_AFTER_CREATE, NULL},
    {IDD_PAGE_IMAGE, IDC_IMG_COLOR_THRESHOLD, L"1200"}, {IDD_PAGE_IMAGE, IDC_IMG_COLOR_TARGET, L"1200"},
    {IDD_PAGE_IMAGE, IDC_IMG_GRAY_THRESHOLD, L"450"},   {IDD_PAGE_IMAGE, IDC_IMG_GRAY_TARGET, L"300"},
    {IDD_PAGE_IMAGE, IDC_IMG_MONO_THRESHOLD, L"1800"},  {IDD_PAGE_IMAGE, IDC_IMG_MONO_TARGET, L"1200"},
    {IDD_PAGE_FONT, IDC_FONT_SUBSET, NULL},             {IDD_PAGE_FONT, IDC_FONT_SUBSET_THRESHOLD, L"100"},
    {IDD_PAGE_SECURITY, IDC_SEC_USE_OWNER_PASSWORD, NULL}, {IDD_PAGE_SECURITY, IDC_SEC_OWNER_PASSWORD, L"secret"},
    {IDD_PAGE_SECURITY, IDC_SEC_ALLOW_COPY, NULL},
    {IDD_PAGE_OUTPUT, IDC_OUT_TO_FOLDER, NULL},
    {IDD_PAGE_OUTPUT, IDC_OUT_FOLDER, L"C:\\Users\\Public\\Documents\\PDF"},
    {IDD_PAGE_OUTPUT, IDC_OUT_CONFIRM, NULL},
    {IDD_CONFIRMATION, IDC_CONFIRM_OVERWRITE, NULL},
    {IDD_DOCUMENT_PROPERTIES, IDC_DOC_TITLE, L"Quarterly report"},
};

/* The order matters: fill_lists picks fonts for the views, and the one with the second mark, by
   index. */
static const wchar_t *const kFonts[] = {L"Arial", L"Courier New", L"Symbol", L"Times New Roman"};

/* Runs on over all dialogs and all DLLs; it is not reset between them. */
static int g_cut;

static INT_PTR CALLBACK quiet_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  (void)dialog, (void)wparam, (void)lparam;
  /* TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the rest
     leaves each message to its default handling. */
  return message == WM_INITDIALOG;
}

/* Puts the sample rows for dialog id into its controls. Rows of other dialogs are skipped, so a
   dialog without rows is shown as its template defines it. */
static void fill_lists(HINSTANCE module, HWND dialog, int id) {
  for (size_t i = 0; i < sizeof kListEntries / sizeof *kListEntries; ++i) {
    const ListEntry *e = &kListEntries[i];
    if (e->dialog != id) continue;
    wchar_t text[256];
    if (e->stringId) {
      /* A string that cannot be loaded becomes an empty item. */
      if (!LoadStringW(module, e->stringId, text, 256)) text[0] = 0;
    } else {
      wcsncpy(text, e->text, 255);
      /* wcsncpy writes no terminator when the source fills the whole count. */
      text[255] = 0;
    }
    SendDlgItemMessageW(dialog, e->control, CB_ADDSTRING, 0, (LPARAM)text);
    SendDlgItemMessageW(dialog, e->control, CB_SETCURSEL, 0, 0);
  }
  for (size_t i = 0; i < sizeof kValues / sizeof *kValues; ++i) {
    const ControlValue *v = &kValues[i];
    if (v->dialog != id) continue;
    if (v->text)
      SetDlgItemTextW(dialog, v->control, v->text);
    else
      CheckDlgButton(dialog, v->control, BST_CHECKED);
  }
  if (id == IDD_PAGE_FONT) {
    /* The font views as the page sets them up: one column, two 12-pixel marks. */
    HIMAGELIST marks = ImageList_Create(12, 12, ILC_COLOR32 | ILC_MASK, 2, 0);
    /* The order of these two calls fixes the image indexes: 0 is the embeddable mark, 1 the
       restricted one. */
    ImageList_AddIcon(marks, LoadImageW(module, MAKEINTRESOURCEW(IDI_FONT_EMBEDDABLE), IMAGE_ICON, 12, 12, 0));
    ImageList_AddIcon(marks, LoadImageW(module, MAKEINTRESOURCEW(IDI_FONT_RESTRICTED), IMAGE_ICON, 12, 12, 0));
    const int views[] = {IDC_FONT_INSTALLED, IDC_FONT_EMBED, IDC_FONT_NO_EMBED};
    for (int v = 0; v < 3; ++v) {
      HWND view = GetDlgItem(dialog, views[v]);
      RECT client;
      GetClientRect(view, &client);
      /* The single column takes the full client width of the view. */
      LVCOLUMNW column = {LVCF_WIDTH, 0, client.right, NULL, 0, 0, 0, 0, 0, 0, 0};
      SendMessageW(view, LVM_INSERTCOLUMNW, 0, (LPARAM)&column);
      SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)marks);
      for (int f = 0; f < 4; ++f) {
        /* The first view gets all four fonts, the second only Arial (index 0), the third only
           Times New Roman (index 3). Index 3 in an empty view is fine: a list view appends an item
           whose index is past the end. */
        if (v == 1 && f != 0) continue;
        if (v == 2 && f != 3) continue;
        LVITEMW item = {0};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = f;
        /* Symbol (index 2) gets image 1, the others image 0. */
        item.iImage = f == 2;
        item.pszText = (wchar_t *)kFonts[f];
        SendMessageW(view, LVM_INSERTITEMW, 0, (LPARAM)&item);
      }
    }
  }
}

/* Whether the control's text fits in its own font; reports the ones that do not. */
static BOOL CALLBACK check_fit(HWND control, LPARAM lparam) {
  /* EnumChildWindows passes the caller's label here. Every path returns TRUE, because FALSE would
     end the enumeration and leave the remaining controls unmeasured. */
  const wchar_t *where = (const wchar_t *)lparam;
  wchar_t cls[64], text[1024];
  GetClassNameW(control, cls, 64);
  LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT box;
  GetClientRect(control, &box);
  int width = box.right, height = box.bottom;
  /* The low four bits of a button's style hold its type; they are compared as a value, not tested
     as flags. */
  int kind = style & 0xF;
  UINT format = DT_SINGLELINE;
  int room = width;
  if (!_wcsicmp(cls, L"Button")) {
    /* The text gets less than the full width: a group title loses 16 pixels, a check box or radio
       its mark and a gap of 4, other buttons 6. A check box 100 wide with a 13-pixel mark has 83
       left. */
    if (kind == BS_GROUPBOX)
      room = width - 16;
    else if (kind == BS_AUTORADIOBUTTON || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_CHECKBOX)
      room = width - GetSystemMetrics(SM_CXMENUCHECK) - 4;
    else
      room = width - 6;
  } else if (!_wcsicmp(cls, L"Static")) {
    /* Only left-aligned, wrapping labels are measured; icons, frames and other static types are
       passed over. */
    if ((style & SS_TYPEMASK) != SS_LEFT) return TRUE;
    format = DT_WORDBREAK;
  } else if (!_wcsicmp(cls, L"ComboBox")) {
    COMBOBOXINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    GetComboBoxInfo(control, &info);
    /* rcItem is the part that shows the chosen item, without the drop-down arrow. Had the call
       failed, the zeroed structure would give a room of -2, and any text would be reported as cut. */
    room = info.rcItem.right - info.rcItem.left - 2;
  } else {
    return TRUE;
  }
  if (!GetWindowTextW(control, text, 1024)) return TRUE;
  HDC dc = GetDC(control);
  /* A fresh device context holds the system font, whose widths would differ from those of the
     control's font. */
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(control, WM_GETFONT, 0, 0));
  RECT need = {0, 0, room, 0};
  /* DT_CALCRECT only measures and draws nothing. A single line widens the rectangle; wrapped text
     keeps the width and grows downwards, unless one word is wider than the room. */
  DrawTextW(dc, text, -1, &need, format | DT_CALCRECT | (style & SS_NOPREFIX ? DT_NOPREFIX : 0));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  /* Height counts for wrapped labels only: two lines of 13 pixels need 26 and are cut in a label
     16 high. */
  int tooTall = (format & DT_WORDBREAK) && need.bottom > height;
  if (need.right > room || tooTall) {
    wprintf(L"cut: %ls control %d \"%.60ls\" needs %ldx%ld pixels, has %dx%d\n", where,
            GetDlgCtrlID(control), text, need.right, need.bottom, room, height);
    ++g_cut;
  }
  return TRUE;
}

/* Returns 0 or 2. Cut texts do not affect the result; they go into g_cut. */
static int show_dialogs(const wchar_t *folder, const wchar_t *dll) {
  HMODULE module = LoadLibraryW(dll);
  if (!module) {
    wprintf(L"cannot load %ls (error %lu)\n", dll, GetLastError());
    return 2;
  }
  ACTCTXW context;
  memset(&context, 0, sizeof context);
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = dll;
  context.hModule = module;
  context.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
  HANDLE activation = CreateActCtxW(&context);
  ULONG_PTR cookie = 0;
  /* Must precede the creation of any dialog, since the active context decides which version of the
     control classes the windows get. */
  if (activation == INVALID_HANDLE_VALUE || !ActivateActCtx(activation, &cookie)) {
    wprintf(L"%ls: its manifest cannot be activated (error %lu)\n", dll, GetLastError());
    return 2;
  }
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);

  const wchar_t *base = wcsrchr(dll, L'\\');
  base = base ? base + 1 : dll;
  int status = 0;
  for (size_t i = 0; i < sizeof kDialogs / sizeof *kDialogs; ++i) {
    int id = kDialogs[i];
    int child = id != IDD_DOCUMENT_PROPERTIES && id != IDD_CONFIRMATION;
    /* Pages and the Save-As extension live inside a parent of their own size. */
    HWND host = NULL;
    /* The size is provisional; the host is fitted once the dialog exists and its size is known. */
    if (child)
      host = CreateWindowExW(0, WC_STATICW, L"", WS_POPUP | WS_BORDER, 20, 20, 100, 100, NULL, NULL, NULL, NULL);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), host, quiet_proc, 0);
    if (!dialog) {
      wprintf(L"%ls: dialog %d cannot be created (error %lu)\n", base, id, GetLastError());
      status = 2;
      if (host) DestroyWindow(host);
      /* One dialog that fails does not stop the others from being checked. */
      continue;
    }
    fill_lists(module, dialog, id);
    HWND top = dialog;
    if (host) {
      RECT r;
      GetWindowRect(dialog, &r);
      RECT frame = {0, 0, r.right - r.left, r.bottom - r.top};
      /* Enlarges the dialog's size by the host's border, so that the host's client area matches
         the dialog exactly. */
      AdjustWindowRect(&frame, WS_POPUP | WS_BORDER, FALSE);
      SetWindowPos(host, NULL, 20, 20, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
      /* A child's position is relative to its parent's client area, so 0, 0 puts it in the host's
         corner. */
      SetWindowPos(dialog, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      ShowWindow(dialog, SW_SHOW);
      top = host;
    } else {
      SetWindowPos(dialog, NULL, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(top, SW_SHOW);
    SetForegroundWindow(top);
    UpdateWindow(top);
    pump(400);

    wchar_t where[128], path[MAX_PATH];
    swprintf(where, 128, L"%ls dialog %d", base, id);
    EnumChildWindows(dialog, check_fit, (LPARAM)where);
    /* Drops the last four characters of the name, so a DLL needs a three-letter extension:
       sample.dll and dialog 110 give sample_110.bmp. */
    swprintf(path, MAX_PATH, L"%ls\\%.*ls_%d.bmp", folder, (int)(wcslen(base) - 4), base, id);
    if (!save_bmp(top, path)) {
      wprintf(L"%ls: cannot write %ls\n", where, path);
      status = 2;
    }
    /* The dialog goes first, because destroying the host would destroy its child too and leave
       this handle stale. */
    DestroyWindow(dialog);
    if (host) DestroyWindow(host);
  }
  /* Ends this DLL's context before the next DLL activates its own. */
  DeactivateActCtx(0, cookie);
  ReleaseActCtx(activation);
  return status;
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: dialog_shots OUT_FOLDER DLL...\n");
    return 2;
  }
  HDC screen = GetDC(NULL);
  /* Text widths depend on the resolution, so the report states the one it was measured at. */
  wprintf(L"display: %d dpi\n", GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(NULL, screen);
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    int s = show_dialogs(argv[1], argv[i]);
    /* Keeps the worst status, so a good DLL cannot hide an earlier failure. */
    if (s > status) status = s;
  }
  /* Cut texts only turn 0 into 1; a status of 2 stands however many were counted. */
  if (status == 0 && g_cut) status = 1;
  wprintf(L"%d cut text(s)\n", g_cut);
  return status;
}
