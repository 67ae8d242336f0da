/* The property sheets of the user-interface driver for real, under wine64 on
 * a virtual display, through a small property-sheet host of ours
 * (sheet_host.c: Wine's CommonPropertySheetUIW does not take a sheet
 * description): a second thread finds the sheet, changes one
 * control on each settings page, screenshots every page, and presses OK or
 * Cancel; the main thread then checks the record handed back. Also the
 * printer's own sheet (one page, About), DrvPrinterEvent and
 * DrvUpgradePrinter.
 *
 *   sheet_test.exe OUT_FOLDER DLL...
 *
 * Exit status 0 when every check holds, 1 otherwise, 2 when the DLL or the
 * sheet cannot be shown. */
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <winspool.h>
#include <winddiui.h>
#include <compstui.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tests/uidriver/win64/screen_shot.h"
#include "tests/uidriver/win64/sheet_host.h"
#include "uidriver/res/resource_ids.h"

/* Not in the toolchain's headers. */
typedef struct {
  WORD cbSize, Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  /* document_sheets leaves pdmIn NULL and points pdmOut at its own record, so whatever settings it
     finds there afterwards were written by the driver. */
  PDEVMODEW pdmIn, pdmOut;
  DWORD cbOut, fMode;
} DocumentHeader;
typedef struct {
  WORD cbSize, Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DeviceHeader;
typedef struct {
  LPWSTR pPrinterName, pOldDriverDirectory;
} UpgradeInfo;

/* Signatures for the entry points looked up by name with GetProcAddress. They have to match the
   DLL's exports, since the casts switch off the compiler's checking. */
typedef LONG(WINAPI *SheetEntry)(PPROPSHEETUI_INFO, LPARAM);
typedef BOOL(WINAPI *PrinterEvent)(LPWSTR, INT, DWORD, LPARAM);
typedef BOOL(WINAPI *UpgradePrinter)(DWORD, LPBYTE);

/* A record is the 220 bytes of the public DEVMODEW followed by the driver's private part: 220 +
   4332 = 4552, the same two sizes document_sheets expects in dmSize and dmDriverExtra. */
enum { kRecordSize = 4552, kPrivate = 220 };
/* Offsets in the private settings record. */
enum {
  /* These offsets count from the start of the private part, not of the record: the margin at 4 is
     byte 220 + 4 = 224 of the record. */
  kPageMargin = 4,
  kColorCompression = 24,
  kSubsetFonts = 68,
  kColorSpace = 84,
  kPdfaConformance = 86,
  kUseOwnerPassword = 136,
  kOwnerPassword = 140,
  kEncryptionMethod = 175,
  kDestinationMode = 184,
  kOutputFileOffset = 192,
  /* The output file's name is not at a fixed place. The number at kOutputFileOffset is a byte
     distance from here to a wide string. */
  kPool = 236
};

/* Raised from both threads without a lock. The main thread sits in the host while the script
   thread makes its checks, and show_sheet waits for that thread before the main thread makes its
   own. */
static int g_failures;
/* A failed check is counted and reported, and the run goes on, so code that cannot continue after
   one has to return by itself. The first argument after the condition must be a wide string
   literal, because it is pasted to the "FAILED: " prefix. The arguments are evaluated only on
   failure. */
#define EXPECT(condition, ...)                 \
  do {                                         \
    if (!(condition)) {                        \
      ++g_failures;                            \
      fwprintf(stderr, L"FAILED: " __VA_ARGS__); \
      fwprintf(stderr, L"\n");                 \
    }                                          \
  } while (0)

typedef enum { kChangeAndOk, kApplyThenCancel, kRefuseThenCancel, kArchiveAndOk, kArchiveWithPassword, kDeviceSheet } Script;

typedef struct {
  /* The thread that owns the sheet, not the one that runs the script; both window searches are
     limited to its windows. */
  DWORD thread;
  Script script;
  const wchar_t *folder, *tag;
  int pages; /* tabs found */
  /* Set only by the two scripts that expect a refusal; in the others they stay at the 0 they were
     initialised with. */
  int refusalShown, stayedOpen;
} Run;

static HWND g_found;
static BOOL CALLBACK find_sheet(HWND window, LPARAM unused) {
  (void)unused;
  /* A property sheet answers this message with the handle of its tab control and other windows
     normally answer 0, which tells the sheet from the rest without knowing its title. Returning
     FALSE ends the enumeration at the first match. */
  if (IsWindowVisible(window) && SendMessageW(window, PSM_GETTABCONTROL, 0, 0)) {
    g_found = window;
    return FALSE;
  }
  return TRUE;
}

/* The sheet of the host thread, waited for up to ten seconds. */
static HWND wait_for_sheet(DWORD thread) {
  for (int i = 0; i < 100; ++i) {
    /* Cleared before each search, so a handle left by an earlier script's sheet, closed by now, is
       never returned. */
    g_found = NULL;
    EnumThreadWindows(thread, find_sheet, 0);
    if (g_found) return g_found;
    Sleep(100);
  }
  return NULL;
}

static HWND g_box;
static BOOL CALLBACK find_box(HWND window, LPARAM sheet) {
  /* A sheet has an OK button with the same id, so the button alone would not do: the sheet itself
     is ruled out by its handle, and any other sheet by its answer to the tab control message. */
  if (window != (HWND)sheet && IsWindowVisible(window) && GetDlgItem(window, IDOK) &&
      !SendMessageW(window, PSM_GETTABCONTROL, 0, 0)) {
    g_box = window;
    return FALSE;
  }
  return TRUE;
}

/* Brings the page with the zero-based `index` to the front and returns its window. The handle is
   asked for after the switch because a sheet creates a page's window only when the page is first
   shown. */
static HWND show_page(HWND sheet, int index) {
  SendMessageW(sheet, PSM_SETCURSEL, (WPARAM)index, 0);
  /* The font page lists every installed font before it is drawn. */
  Sleep(900);
  return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

/* Sent rather than posted, so the page has handled the click before the call returns and the next
   line can check what it enabled or hid. */
static void click(HWND page, int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }
static void type(HWND page, int id, const wchar_t *text) { SetDlgItemTextW(page, id, text); }
static void choose(HWND page, int id, int index) {
  HWND list = GetDlgItem(page, id);
  SendMessageW(list, CB_SETCURSEL, (WPARAM)index, 0);
  /* CB_SETCURSEL does not notify the parent, so the page would never learn of the new choice. The
     notification a user's choice would cause is sent by hand. */
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)list);
}
static int enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
/* IsWindowVisible also looks at the parents, so this gives 0 for every control of a page that is
   not in front. Ask only about the page show_page returned last. */
static int visible(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != 0; }

static int items(HWND page, int id) { return (int)SendDlgItemMessageW(page, id, LVM_GETITEMCOUNT, 0, 0); }
/* Index of the item whose whole text is `text`, or -1. The search starts at -1, meaning before the
   first item. The structure can be passed by address because the list belongs to another thread of
   the same process. */
static int find_item(HWND page, int id, const wchar_t *text) {
  LVFINDINFOW find;
  memset(&find, 0, sizeof find);
  find.flags = LVFI_STRING;
  find.psz = text;
  return (int)SendDlgItemMessageW(page, id, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&find);
}
static void select_item(HWND page, int id, int index) {
  LVITEMW state;
  memset(&state, 0, sizeof state);
  /* The mask names the bits to change and the state gives their new values; with both equal, the
     two bits are switched on and the others left alone. */
  state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageW(page, id, LVM_SETITEMSTATE, (WPARAM)index, (LPARAM)&state);
}
/* A click on the left or the right arrow of a horizontal up-down control. */
static void press_arrow(HWND page, int id, int right) {
  HWND arrows = GetDlgItem(page, id);
  RECT r;
  GetClientRect(arrows, &r);
  /* Aims at the middle of one half of the control: in a client area 40 wide, x is 30 for the right
     arrow and 10 for the left. */
  LPARAM at = MAKELPARAM(right ? r.right * 3 / 4 : r.right / 4, r.bottom / 2);
  SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, at);
  /* The release has to follow, or the control would keep the mouse captured and go on repeating
     the step. */
  SendMessageW(arrows, WM_LBUTTONUP, 0, at);
}

/* The arrow beside "No Embedding" that points to it moves the installed font
 * chosen into it, the one that points back takes the font chosen there out
 * again (as the guide tells: the up-down's default range runs from 100 down
 * to 0, so its right arrow is the negative step). The first installed font
 * not in the list is moved. */
static void move_a_font(HWND page) {
  wchar_t name[LF_FACESIZE] = L"";
  int from = -1;
  /* Ends at the first installed font that the other list lacks; `name` then still holds that
     font's name for the checks below. */
  for (int i = 0; i < items(page, IDC_FONT_INSTALLED) && from < 0; ++i) {
    LVITEMW text;
    memset(&text, 0, sizeof text);
    text.pszText = name;
    text.cchTextMax = LF_FACESIZE;
    SendDlgItemMessageW(page, IDC_FONT_INSTALLED, LVM_GETITEMTEXTW, (WPARAM)i, (LPARAM)&text);
    if (find_item(page, IDC_FONT_NO_EMBED, name) < 0) from = i;
  }
  EXPECT(from >= 0, L"every installed font is in the no-embed list");
  if (from < 0) return;
  /* The count is compared as well as the name, so a move that adds or removes a second font fails
     too. After the way back the list has its original length again. */
  const int before = items(page, IDC_FONT_NO_EMBED);
  select_item(page, IDC_FONT_INSTALLED, from);
  press_arrow(page, IDC_FONT_NO_EMBED_MOVE, 1);
  const int at = find_item(page, IDC_FONT_NO_EMBED, name);
  EXPECT(at >= 0 && items(page, IDC_FONT_NO_EMBED) == before + 1, L"the right arrow did not move %ls into No Embedding", name);
  if (at < 0) return;
  select_item(page, IDC_FONT_NO_EMBED, at);
  press_arrow(page, IDC_FONT_NO_EMBED_MOVE, 0);
  EXPECT(find_item(page, IDC_FONT_NO_EMBED, name) < 0 && items(page, IDC_FONT_NO_EMBED) == before,
         L"the left arrow did not take %ls out of No Embedding", name);
}

static void shoot(HWND sheet, const Run *run, const wchar_t *name) {
  wchar_t path[MAX_PATH];
  /* Gives the sheet's thread time to paint, since the picture is taken from the screen and not
     from the window's own drawing. */
  Sleep(300);
  /* With the tag velmoui and the name 1_general the file is velmoui_1_general.bmp in the output
     folder. */
  swprintf(path, MAX_PATH, L"%ls\\%ls_%ls.bmp", run->folder, run->tag, name);
  EXPECT(save_bmp(sheet, path), L"%ls: screenshot not written", path);
}

/* One change on each settings page, and the rules they show on the page. */
static void change_every_page(HWND sheet, Run *run) {
  static const wchar_t *const names[] = {L"1_general", L"2_image", L"3_fonts", L"4_color",
                                         L"5_security", L"6_output", L"7_about"};
  HWND page = show_page(sheet, 0);
  EXPECT(!enabled(page, IDC_GEN_WIDTH), L"A4: width edit enabled");
  shoot(sheet, run, names[0]);
  click(page, IDC_GEN_CUSTOM_SIZE);
  EXPECT(enabled(page, IDC_GEN_WIDTH) && !enabled(page, IDC_GEN_PAPER_LIST), L"custom size: enabling");
  /* Entered in millimetres, while the record holds tenths: 100 comes back as 1000, 150.5 as 1505
     and the margin of 5 as 50. */
  type(page, IDC_GEN_WIDTH, L"100");
  type(page, IDC_GEN_LENGTH, L"150.5");
  type(page, IDC_GEN_MARGIN, L"5");
  click(page, IDC_GEN_LANDSCAPE);
  choose(page, IDC_GEN_RESOLUTION, 4);
  /* Above the range on purpose: document_sheets expects 100 in the record. */
  type(page, IDC_GEN_SCALE, L"250");
  shoot(sheet, run, L"1_general_custom");

  page = show_page(sheet, 1);
  EXPECT(visible(page, IDC_IMG_COLOR_QUALITY), L"JPEG: quality bar hidden");
  shoot(sheet, run, names[1]);
  choose(page, IDC_IMG_COLOR_COMPRESSION, 1);
  EXPECT(!visible(page, IDC_IMG_COLOR_QUALITY) && !visible(page, IDC_IMG_COLOR_QUALITY_LABEL),
         L"ZIP: quality bar shown");
  choose(page, IDC_IMG_GRAY_DOWNSAMPLE, 0);
  EXPECT(!enabled(page, IDC_IMG_GRAY_TARGET) && !enabled(page, IDC_IMG_GRAY_ABOVE_LABEL),
         L"downsampling off: resolutions enabled");

  page = show_page(sheet, 2);
  shoot(sheet, run, names[2]);
  /* Counted before move_a_font touches the list. */
  EXPECT(SendDlgItemMessageW(page, IDC_FONT_NO_EMBED, LVM_GETITEMCOUNT, 0, 0) == 12,
         L"no-embed list: %d names, not the 12 stored",
         (int)SendDlgItemMessageW(page, IDC_FONT_NO_EMBED, LVM_GETITEMCOUNT, 0, 0));
  move_a_font(page);
  click(page, IDC_FONT_SUBSET);
  EXPECT(!enabled(page, IDC_FONT_SUBSET_THRESHOLD), L"subsetting off: threshold enabled");

  page = show_page(sheet, 3);
  EXPECT(!enabled(page, IDC_COLOR_INTENT), L"sRGB: intent enabled");
  shoot(sheet, run, names[3]);
  choose(page, IDC_COLOR_SPACE, 3);
  EXPECT(enabled(page, IDC_COLOR_INTENT) && enabled(page, IDC_COLOR_CMYK_PROFILE) &&
             !enabled(page, IDC_COLOR_RGB_PROFILE),
         L"CMYK: enabling");
  shoot(sheet, run, L"4_color_cmyk");

  page = show_page(sheet, 4);
  EXPECT(!enabled(page, IDC_SEC_PRINT) && !enabled(page, IDC_SEC_ALLOW_ACCESSIBILITY), L"no owner password: gating");
  EXPECT(!enabled(page, IDC_SEC_ENCRYPTION), L"no password: encryption method enabled");
  shoot(sheet, run, names[4]);
  click(page, IDC_SEC_USE_USER_PASSWORD);
  EXPECT(enabled(page, IDC_SEC_ENCRYPTION) && !enabled(page, IDC_SEC_PRINT), L"user password: gating");
  /* The second click switches the user password off again, so the checks that follow show what the
     owner password does alone. */
  click(page, IDC_SEC_USE_USER_PASSWORD);
  click(page, IDC_SEC_USE_OWNER_PASSWORD);
  type(page, IDC_SEC_OWNER_PASSWORD, L"secret");
  EXPECT(enabled(page, IDC_SEC_PRINT) && enabled(page, IDC_SEC_ALLOW_ACCESSIBILITY) && enabled(page, IDC_SEC_ENCRYPTION),
         L"owner password: gating");
  shoot(sheet, run, L"5_security_owner");
  /* The index chosen is also the value expected in the record, as with the compression, the colour
     space and the PDF/A level. */
  choose(page, IDC_SEC_ENCRYPTION, 1);
  shoot(sheet, run, L"5_security_rc4");
  click(page, IDC_SEC_ALLOW_COPY);
  EXPECT(!enabled(page, IDC_SEC_ALLOW_ACCESSIBILITY), L"copying allowed: accessibility enabled");

  page = show_page(sheet, 5);
  shoot(sheet, run, names[5]);
  EXPECT(SendDlgItemMessageW(page, IDC_OUT_PDFA, CB_GETCOUNT, 0, 0) == 4 &&
             SendDlgItemMessageW(page, IDC_OUT_PDFA, CB_GETCURSEL, 0, 0) == 0,
         L"PDF/A: not four levels with none chosen");
  /* The list open, for the screenshot; closed again with nothing chosen. */
  SendDlgItemMessageW(page, IDC_OUT_PDFA, CB_SHOWDROPDOWN, TRUE, 0);
  shoot(sheet, run, L"6_output_pdfa_list");
  SendDlgItemMessageW(page, IDC_OUT_PDFA, CB_SHOWDROPDOWN, FALSE, 0);
  click(page, IDC_OUT_TO_FILE);
  EXPECT(enabled(page, IDC_OUT_FILE) && !enabled(page, IDC_OUT_FOLDER), L"fixed file: enabling");
  type(page, IDC_OUT_FILE, L"C:\\out\\fixed.pdf");

  show_page(sheet, 6);
  shoot(sheet, run, names[6]);
  show_page(sheet, 0);
  shoot(sheet, run, L"1_general_landscape");
}

/* A message box over the sheet, waited for up to three seconds while the
 * sheet is there: screenshot and closed. 1 when there was one. */
static int dismiss_box(HWND sheet, const Run *run, const wchar_t *name) {
  g_box = NULL;
  /* An accepted OK destroys the sheet, and the IsWindow test then ends the wait early instead of
     using up all thirty rounds. */
  for (int i = 0; i < 30 && !g_box && IsWindow(sheet); ++i) {
    Sleep(100);
    EnumThreadWindows(run->thread, find_box, (LPARAM)sheet);
  }
  if (!g_box) return 0;
  shoot(g_box, run, name);
  SendMessageW(g_box, WM_COMMAND, IDOK, 0);
  /* Lets the sheet's thread come back from the message box, so that the callers look at the sheet,
     and press Cancel, after the refusal has been dealt with. */
  Sleep(400);
  return 1;
}

/* The sheet's buttons are pressed by posting: Wine's sheet does not answer a
 * press sent from another thread. */
static DWORD WINAPI drive(LPVOID parameter) {
  Run *run = parameter;
  HWND sheet = wait_for_sheet(run->thread);
  if (!sheet) {
    EXPECT(0, L"no property sheet appeared");
    return 0;
  }
  /* Two steps: the sheet gives its tab control, and that gives the number of tabs. When no sheet
     was found the count stays 0 and the caller's page check fails as well. */
  run->pages = (int)SendMessageW((HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0), TCM_GETITEMCOUNT, 0, 0);
  switch (run->script) {
  case kChangeAndOk:
    change_every_page(sheet, run);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    if (dismiss_box(sheet, run, L"unexpected_refusal")) {
      EXPECT(0, L"%ls: OK was refused (see %ls_unexpected_refusal.bmp)", run->tag, run->tag);
      /* Without this the refused sheet would stay open and the main thread would never return from
         the host. */
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }
    break;
  case kApplyThenCancel: {
    HWND page = show_page(sheet, 0);
    type(page, IDC_GEN_SCALE, L"42");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    /* Time for Apply to be carried out, so that Cancel meets a sheet whose changes were already
       applied. */
    Sleep(600);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    break;
  }
  case kRefuseThenCancel: {
    HWND page = show_page(sheet, 0);
    click(page, IDC_GEN_CUSTOM_SIZE);
    type(page, IDC_GEN_WIDTH, L"");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    run->refusalShown = dismiss_box(sheet, run, L"refused_paper");
    /* Must be read before Cancel is posted, which closes the sheet whatever the refusal did. */
    run->stayedOpen = IsWindow(sheet) && IsWindowVisible(sheet);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    break;
  }
  case kArchiveAndOk: {
    HWND page = show_page(sheet, 5);
    choose(page, IDC_OUT_PDFA, 3);
    shoot(sheet, run, L"6_output_pdfa_3b");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    if (dismiss_box(sheet, run, L"unexpected_refusal")) {
      EXPECT(0, L"%ls: PDF/A alone was refused", run->tag);
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    }
    break;
  }
  case kArchiveWithPassword: {
    /* A password on one page, a PDF/A level on another: refused at OK. */
    HWND page = show_page(sheet, 4);
    click(page, IDC_SEC_USE_USER_PASSWORD);
    type(page, IDC_SEC_USER_PASSWORD, L"secret");
    page = show_page(sheet, 5);
    choose(page, IDC_OUT_PDFA, 1);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    run->refusalShown = dismiss_box(sheet, run, L"refused_pdfa_password");
    run->stayedOpen = IsWindow(sheet) && IsWindowVisible(sheet);
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    break;
  }
  case kDeviceSheet:
    show_page(sheet, 0);
    shoot(sheet, run, L"printer_sheet");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    break;
  }
  return 0;
}

/* Shows a sheet through the host while `run` drives it; the host's result. */
static LONG show_sheet(SheetEntry entry, LPARAM header, Run *run) {
  /* Set before the thread is created, because the script's first act is to search this thread's
     windows. The sheet runs on the calling thread, which stays inside the host until it closes. */
  run->thread = GetCurrentThreadId();
  HANDLE driver = CreateThread(NULL, 0, drive, run, 0, NULL);
  /* 0 is CPSUI_CANCEL, so a result the host never fills in does not pass for OK. */
  DWORD result = 0;
  LONG shown = host_property_sheet(NULL, (PFNPROPSHEETUI)entry, header, &result);
  /* The script writes its findings into `run`, which lives on the caller's stack, so they are read
     only after this wait of at most thirty seconds. */
  WaitForSingleObject(driver, 30000);
  CloseHandle(driver);
  return shown < 0 ? shown : (LONG)result;
}

static const BYTE *settings(const BYTE *record) { return record + kPrivate; }
static LONG field32(const BYTE *record, int offset) {
  LONG value;
  /* Copied byte by byte, so the offset need not be aligned for a LONG. */
  memcpy(&value, settings(record) + offset, sizeof value);
  return value;
}

/* Runs five scripts over one header and one record. Each starts with the record filled with 0xEE,
   so bytes the driver did not write can be recognised, and nothing from one script can satisfy the
   checks of the next. */
static void document_sheets(SheetEntry entry, const wchar_t *folder, const wchar_t *tag) {
  static BYTE record[kRecordSize];
  DocumentHeader header = {sizeof header, 0, NULL, L"VelmoPDF Pro", NULL, (PDEVMODEW)record, 0, DM_COPY | DM_PROMPT};

  /* Change every page, OK: the record comes back with every change. */
  memset(record, 0xEE, sizeof record);
  Run run = {0, kChangeAndOk, folder, tag, 0, 0, 0};
  LONG result = show_sheet(entry, (LPARAM)&header, &run);
  EXPECT(result == CPSUI_OK, L"%ls: OK gave %ld", tag, result);
  EXPECT(run.pages == 7, L"%ls: %d pages, not 7", tag, run.pages);
  const DEVMODEW *dm = (const DEVMODEW *)record;
  EXPECT(dm->dmSize == 220 && dm->dmDriverExtra == 4332, L"%ls: no record handed back", tag);
  /* 256 is DMPAPER_USER, the custom size. */
  EXPECT(dm->dmPaperSize == 256 && dm->dmPaperWidth == 1000 && dm->dmPaperLength == 1505,
         L"%ls: paper %d %d x %d", tag, dm->dmPaperSize, dm->dmPaperWidth, dm->dmPaperLength);
  EXPECT(field32(record, kPageMargin) == 50, L"%ls: margin %ld", tag, field32(record, kPageMargin));
  EXPECT(dm->dmOrientation == 2 && dm->dmPrintQuality == 2400, L"%ls: orientation %d quality %d", tag,
         dm->dmOrientation, dm->dmPrintQuality);
  EXPECT(dm->dmScale == 100, L"%ls: scale %d, not clamped to 100", tag, dm->dmScale);
  EXPECT(settings(record)[kColorCompression] == 1, L"%ls: colour compression", tag);
  EXPECT(field32(record, kSubsetFonts) == 0, L"%ls: subsetting", tag);
  EXPECT(settings(record)[kColorSpace] == 3, L"%ls: colour space", tag);
  EXPECT(field32(record, kUseOwnerPassword) == 1 && strcmp((const char *)settings(record) + kOwnerPassword, "secret") == 0,
         L"%ls: owner password", tag);
  EXPECT(settings(record)[kEncryptionMethod] == 1, L"%ls: encryption method", tag);
  EXPECT(settings(record)[kDestinationMode] == 2, L"%ls: destination mode", tag);
  /* Read as unsigned, so a negative offset becomes a huge number and fails the range test, which
     also keeps wcscmp from following a wild offset. */
  DWORD fileOffset = (DWORD)field32(record, kOutputFileOffset);
  EXPECT(fileOffset < 4096 && wcscmp((const wchar_t *)(settings(record) + kPool + fileOffset), L"C:\\out\\fixed.pdf") == 0,
         L"%ls: output file", tag);

  /* Applied, then cancelled: nothing comes back. */
  memset(record, 0xEE, sizeof record);
  Run cancel = {0, kApplyThenCancel, folder, tag, 0, 0, 0};
  result = show_sheet(entry, (LPARAM)&header, &cancel);
  EXPECT(result != CPSUI_OK, L"%ls: Cancel gave OK", tag);
  /* The first and the last byte stand for the whole: a record copied back would overwrite both. */
  EXPECT(record[0] == 0xEE && record[kRecordSize - 1] == 0xEE, L"%ls: a cancelled sheet handed a record back", tag);

  /* A paper of no size: the page says why and the sheet stays open. */
  memset(record, 0xEE, sizeof record);
  Run refuse = {0, kRefuseThenCancel, folder, tag, 0, 0, 0};
  result = show_sheet(entry, (LPARAM)&header, &refuse);
  EXPECT(refuse.refusalShown, L"%ls: no message for a paper of no size", tag);
  EXPECT(refuse.stayedOpen, L"%ls: the sheet closed on a refused apply", tag);
  EXPECT(record[0] == 0xEE, L"%ls: a refused sheet handed a record back", tag);

  /* A PDF/A level alone is kept... */
  memset(record, 0xEE, sizeof record);
  Run archive = {0, kArchiveAndOk, folder, tag, 0, 0, 0};
  result = show_sheet(entry, (LPARAM)&header, &archive);
  EXPECT(result == CPSUI_OK && settings(record)[kPdfaConformance] == 3, L"%ls: PDF/A-3b not stored", tag);
  /* ...and refused with a password, which lives on another page. */
  memset(record, 0xEE, sizeof record);
  Run both = {0, kArchiveWithPassword, folder, tag, 0, 0, 0};
  result = show_sheet(entry, (LPARAM)&header, &both);
  EXPECT(both.refusalShown, L"%ls: no message for a password with PDF/A", tag);
  EXPECT(both.stayedOpen, L"%ls: the sheet closed on a password with PDF/A", tag);
  EXPECT(record[0] == 0xEE, L"%ls: a password with PDF/A was handed back", tag);
}

static void printer_sheet(SheetEntry entry, const wchar_t *folder, const wchar_t *tag) {
  DeviceHeader header = {sizeof header, 0, NULL, L"VelmoPDF Pro"};
  Run run = {0, kDeviceSheet, folder, tag, 0, 0, 0};
  LONG result = show_sheet(entry, (LPARAM)&header, &run);
  EXPECT(result == CPSUI_OK, L"%ls: printer sheet OK gave %ld", tag, result);
  EXPECT(run.pages == 1, L"%ls: printer sheet has %d pages, not 1 (About)", tag, run.pages);
}

static void printer_events(HMODULE dll, const wchar_t *tag) {
  PrinterEvent event = (PrinterEvent)(void *)GetProcAddress(dll, "DrvPrinterEvent");
  UpgradePrinter upgrade = (UpgradePrinter)(void *)GetProcAddress(dll, "DrvUpgradePrinter");
  EXPECT(event && upgrade, L"%ls: printer entry points missing", tag);
  if (!event || !upgrade) return;
  EXPECT(event(NULL, PRINTER_EVENT_DELETE, 0, 0), L"%ls: PRINTER_EVENT_DELETE failed", tag);
  EXPECT(event(NULL, PRINTER_EVENT_INITIALIZE, 0, 0), L"%ls: PRINTER_EVENT_INITIALIZE failed", tag);
  /* A cache refresh needs both of spoolss's impersonation calls. */
  HMODULE spoolss = LoadLibraryW(L"spoolss.dll");
  /* && gives exactly 0 or 1, and the next check compares with ==, so the driver's answer has to be
     exactly TRUE or FALSE. */
  BOOL both = spoolss && GetProcAddress(spoolss, "RevertToPrinterSelf") && GetProcAddress(spoolss, "ImpersonatePrinterClient");
  EXPECT(event(NULL, PRINTER_EVENT_CACHE_REFRESH, 0, 0) == both, L"%ls: cache refresh", tag);
  if (spoolss) FreeLibrary(spoolss);

  /* Cleared first, so an ERROR_INVALID_PARAMETER left by an earlier call cannot satisfy the check. */
  SetLastError(0);
  EXPECT(!upgrade(2, NULL) && GetLastError() == ERROR_INVALID_PARAMETER, L"%ls: upgrade at level 2", tag);
  UpgradeInfo missing = {L"No Such Printer", NULL};
  SetLastError(0);
  EXPECT(!upgrade(1, (LPBYTE)&missing) && GetLastError() == ERROR_INVALID_PARAMETER, L"%ls: upgrade of a missing printer",
         tag);
  /* A printer of the prefix, when it has one. */
  DWORD needed = 0, count = 0;
  /* The first call passes no buffer and only learns the size. With no printers `needed` stays 0,
     nothing is allocated and the branch with the note is taken. */
  EnumPrintersW(PRINTER_ENUM_LOCAL, NULL, 4, NULL, 0, &needed, &count);
  PRINTER_INFO_4W *printers = needed ? (PRINTER_INFO_4W *)malloc(needed) : NULL;
  if (printers && EnumPrintersW(PRINTER_ENUM_LOCAL, NULL, 4, (LPBYTE)printers, needed, &needed, &count) && count > 0) {
    /* The name points into the `printers` buffer, which therefore has to live until the upgrade
       call and its message are done. */
    UpgradeInfo existing = {printers[0].pPrinterName, NULL};
    EXPECT(upgrade(1, (LPBYTE)&existing), L"%ls: upgrade of printer %ls failed (%lu)", tag, existing.pPrinterName,
           GetLastError());
  } else {
    fwprintf(stderr, L"note: the prefix has no printer; upgrade at level 1 of an existing printer not tried\n");
  }
  free(printers);
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: sheet_test OUT_FOLDER DLL...\n");
    return 2;
  }
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  for (int i = 2; i < argc; ++i) {
    HMODULE dll = LoadLibraryW(argv[i]);
    if (!dll) {
      fwprintf(stderr, L"cannot load %ls (%lu)\n", argv[i], GetLastError());
      return 2;
    }
    /* Screenshots and messages are named by the DLL (velmoui, velmoui_de), as
     * the other dialog programs name theirs, so no build overwrites another's. */
    wchar_t tag[MAX_PATH];
    const wchar_t *base = wcsrchr(argv[i], L'\\');
    /* wcsncpy does not end the string when the name fills the space, hence the explicit 0 in the
       last place. For C:\b\velmoui_de.dll the tag becomes velmoui_de. */
    wcsncpy(tag, base ? base + 1 : argv[i], MAX_PATH - 1);
    tag[MAX_PATH - 1] = 0;
    wchar_t *dot = wcsrchr(tag, L'.');
    if (dot) *dot = 0;
    SheetEntry document = (SheetEntry)(void *)GetProcAddress(dll, "DrvDocumentPropertySheets");
    SheetEntry device = (SheetEntry)(void *)GetProcAddress(dll, "DrvDevicePropertySheets");
    /* A missing entry point counts as a failure, but the tests of the other one and of the printer
       events still run. */
    EXPECT(document && device, L"%ls: sheet entry points missing", tag);
    if (document) document_sheets(document, argv[1], tag);
    if (device) printer_sheet(device, argv[1], tag);
    printer_events(dll, tag);
  }
  fwprintf(stderr, L"%d failure(s)\n", g_failures);
  return g_failures ? 1 : 0;
}
