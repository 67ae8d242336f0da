// Drives the document events' dialogs for real, on a virtual display under
// wine64: Document Properties (the five fields, their limits, OK and
// Cancel), Confirmation (each choice) and the Save-As dialog (a typed name
// with OK, Cancel, and its Document Properties button), in each build given,
// and the messages the end of a document shows (new pages kept when the file
// cannot be replaced or merged, attachments left out, each reason once).
// Each opens while a stand-in for the printing application's window is in
// front, and must come before it with the keyboard focus. (Wine lets any
// process take the foreground, so the print host's case, a dialog opening
// behind the application, is not reproduced: this checks that the dialogs
// end in front and focused.)
// A screenshot of each dialog goes to OUT_FOLDER.
//
//   document_dialogs_drive.exe OUT_FOLDER DLL...
//
// Exit status 0 when every check holds, 1 with one line per failed check,
// 2 when a dialog never appears.
#include "engine/pdf/records.h"
#include "platform/fixed_string.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/document_dialogs.h"
#include "uidriver/win32/module.h"
#include "uidriver/win32/save_system.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/uidriver/win64/screen_shot.h"

using korvipdu::Answer;

namespace {

// Shared by the driver thread and the main thread, but not at the same moment: the driver checks
// while the main thread sits inside the modal show call, and the main thread checks only after the
// join in withDriver.
int g_failures = 0;
// Both name the screenshot files, and g_build also starts every failure line, so runBuild must set
// it before the first check of a DLL.
std::wstring g_folder, g_build;

// Counts a failure and carries on, so one run reports all the checks that do not hold. The driver
// lambdas also use it as their way out when a dialog is missing.
void check(bool ok, const std::wstring& what) {
  if (ok) return;
  ++g_failures;
  std::wprintf(L"%ls: FAILED: %ls\n", g_build.c_str(), what.c_str());
}

// An enumeration callback gets a single LPARAM, so the predicate goes in and the match comes out
// through one struct. `found` stays null when nothing matched.
struct Search {
  std::function<bool(HWND)> wanted;
  HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  // A hidden window does not match, so a dialog that exists but is not shown yet is still waited
  // for.
  if (IsWindowVisible(window) && search->wanted(window)) {
    search->found = window;
    // FALSE ends the enumeration at the first match; going on could replace it with a later one.
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of `thread` that `wanted` accepts, waited for.
HWND waitFor(DWORD thread, const std::function<bool(HWND)>& wanted) {
  // 200 tries with 50 ms between them give a window about ten seconds. After that the caller gets
  // null and has to report it.
  for (int tries = 0; tries < 200; ++tries) {
    Search search{wanted};
    EnumThreadWindows(thread, visit, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      Sleep(300);  // let it paint
      return search.found;
    }
    Sleep(50);
  }
  return nullptr;
}

// EnumChildWindows goes down through all descendants, where GetDlgItem would see only direct
// children, so a control inside a nested child dialog is found too.
bool hasControl(HWND window, int id) {
  Search search{[id](HWND child) { return GetDlgCtrlID(child) == id; }};
  EnumChildWindows(window, visit, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
}

// Goes down the same way as hasControl but gives the window itself, or null when no visible
// descendant has the id.
HWND findControl(HWND window, int id) {
  Search search{[id](HWND child) { return GetDlgCtrlID(child) == id; }};
  EnumChildWindows(window, visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads at most 511 characters, enough for the longest field limit here, 260. GetWindowTextW can
// read an edit of the other thread because both threads are in one process.
std::wstring textOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The stand-in for the printing application's window.
HWND g_application = nullptr;

void putApplicationInFront() {
  if (g_application == nullptr)
    g_application = CreateWindowExW(0, L"STATIC", L"Printing application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    800, 600, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(g_application);
}

// The dialog of `thread` is in front, and the keyboard is in it.
void checkInFront(DWORD thread, HWND dialog, const wchar_t* name) {
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  const bool focused = GetGUIThreadInfo(thread, &gui) && gui.hwndFocus != nullptr &&
                       (gui.hwndFocus == dialog || IsChild(dialog, gui.hwndFocus));
  check(GetForegroundWindow() == dialog, std::wstring(name) + L" comes before the application's window");
  check(focused, std::wstring(name) + L" has the keyboard focus");
}

void shoot(HWND window, const wchar_t* name) {
  // What was typed last is on the screen only once the window has painted it.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // save_bmp copies pixels from the screen, so the repaint has to reach the display before the
  // picture is taken.
  Sleep(700);
  // The build name keeps the pictures of several DLLs apart: a build `abc` gives
  // OUT_FOLDER\abc_save_as.bmp.
  const std::wstring path = g_folder + L"\\" + g_build + L"_" + name + L".bmp";
  check(save_bmp(window, path.c_str()) != 0, L"screenshot " + path);
}

// Presses a button without waiting: it may open a modal dialog of its own.
void press(HWND dialog, int id) { PostMessageW(findControl(dialog, id), BM_CLICK, 0, 0); }

// Types `text` into an edit as a user would: the edit's limit applies.
void type(HWND edit, const std::wstring& text) {
  // Selecting everything first makes the next message replace the old text; without it the new
  // text would go in at the caret. Setting the window text instead would bypass the limit.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Runs `show` on this thread while `drive` works the dialogs from another.
template <typename Show>
void withDriver(const std::function<void(DWORD)>& drive, Show show) {
  // Taken here and not inside the lambda, where it would give the driver's own id. The dialogs
  // belong to the thread that calls `show`, and waitFor searches by that id.
  const DWORD self = GetCurrentThreadId();
  std::thread driver([&] { drive(self); });
  show();
  // The lambda holds references to `drive` and `self`, so the thread has to end before this
  // function returns. The join also puts the driver's checks before those the caller makes next.
  driver.join();
}

// #32770 is the system's class for dialog boxes. The class alone is not enough, since Save-As and
// Document Properties can be open on the thread together, so a control found in only one of them
// decides.
bool isDialog(HWND window, int control) {
  wchar_t cls[32] = {};
  GetClassNameW(window, cls, 32);
  return std::wstring(cls) == L"#32770" && hasControl(window, control);
}

void documentProperties(HMODULE resources) {
  struct Field {
    int control, limit;
    const wchar_t* start;
  } const fields[] = {{IDC_DOC_TITLE, 128, L"Quarterly report"},
                      {IDC_DOC_AUTHOR, 64, L"ann"},
                      {IDC_DOC_SUBJECT, 128, L""},
                      {IDC_DOC_KEYWORDS, 260, L""},
                      {IDC_DOC_CREATOR, 64, L"Report Writer"}};
  DocInfoBlock info{};
  velmo::writeSlot(info.title, std::wstring(L"Quarterly report"));
  velmo::writeSlot(info.author, std::wstring(L"ann"));
  velmo::writeSlot(info.creator, std::wstring(L"Report Writer"));

  // Each field shown, limited, then filled past its limit; OK keeps one
  // character less than the edit took.
  bool ok = false;
  withDriver(
      [&](DWORD thread) {
        HWND dialog = waitFor(thread, [](HWND w) { return isDialog(w, IDC_DOC_KEYWORDS); });
        if (!dialog) return check(false, L"Document Properties never appeared");
        checkInFront(thread, dialog, L"Document Properties");
        shoot(dialog, L"document_properties");
        for (const Field& f : fields) {
          HWND edit = findControl(dialog, f.control);
          check(textOf(edit) == f.start, L"field " + std::to_wstring(f.control) + L" shows the record");
          check(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0) == f.limit, L"field " + std::to_wstring(f.control) + L" limit");
          type(edit, std::wstring(400, L'a' + (f.control - IDC_DOC_TITLE)));
          check(GetWindowTextLengthW(edit) == f.limit, L"field " + std::to_wstring(f.control) + L" takes its limit");
        }
        type(findControl(dialog, IDC_DOC_TITLE), L"Edited title");
        press(dialog, IDOK);
      },
      [&] {
        putApplicationInFront();
        ok = korvipdu::showDocumentProperties(nullptr, info, resources);
      });
  check(ok, L"Document Properties OK gives true");
  check(velmo::readSlot<std::wstring>(info.title) == L"Edited title", L"title taken");
  check(velmo::readSlot<std::wstring>(info.author) == std::wstring(63, L'c'), L"author keeps 63 characters");
  check(velmo::readSlot<std::wstring>(info.subject) == std::wstring(127, L'b'), L"subject keeps 127 characters");
  check(velmo::readSlot<std::wstring>(info.keywords) == std::wstring(259, L'd'), L"keywords keep 259 characters");
  check(velmo::readSlot<std::wstring>(info.creator) == std::wstring(63, L'e'), L"creator keeps 63 characters");

  // Cancel leaves the record as it was.
  const DocInfoBlock before = info;
  withDriver(
      [&](DWORD thread) {
        HWND dialog = waitFor(thread, [](HWND w) { return isDialog(w, IDC_DOC_KEYWORDS); });
        if (!dialog) return check(false, L"Document Properties never appeared");
        type(findControl(dialog, IDC_DOC_TITLE), L"Not kept");
        press(dialog, IDCANCEL);
      },
      [&] { ok = korvipdu::showDocumentProperties(nullptr, info, resources); });
  check(!ok, L"Document Properties Cancel gives false");
  check(std::memcmp(&before, &info, sizeof info) == 0, L"Cancel keeps the record");
}

void confirmation(HMODULE resources) {
  const struct {
    int radio;  // 0: leave the preselection
    int button, result;
    const wchar_t* shot;
  } cases[] = {{0, IDOK, 1, L"confirmation"},
               {IDC_CONFIRM_APPEND, IDOK, 2, nullptr},
               {IDC_CONFIRM_INSERT, IDOK, 3, nullptr},
               {IDC_CONFIRM_OVERWRITE, IDOK, 1, nullptr},
               {IDC_CONFIRM_APPEND, IDCANCEL, 0, nullptr}};
  for (const auto& c : cases) {
    int result = -1;
    withDriver(
        [&](DWORD thread) {
          HWND dialog = waitFor(thread, [](HWND w) { return isDialog(w, IDC_CONFIRM_INSERT); });
          if (!dialog) return check(false, L"Confirmation never appeared");
          checkInFront(thread, dialog, L"Confirmation");
          check(IsDlgButtonChecked(dialog, IDC_CONFIRM_OVERWRITE) == BST_CHECKED, L"Overwrite is preselected");
          check(IsDlgButtonChecked(dialog, IDC_CONFIRM_APPEND) != BST_CHECKED, L"Append is not");
          if (c.shot) shoot(dialog, c.shot);
          if (c.radio) SendMessageW(findControl(dialog, c.radio), BM_CLICK, 0, 0);
          press(dialog, c.button);
        },
        [&] {
          putApplicationInFront();
          result = korvipdu::showConfirmation(nullptr, resources);
        });
    check(result == c.result, L"Confirmation choice " + std::to_wstring(c.radio) + L" gives " +
                                  std::to_wstring(c.result) + L", not " + std::to_wstring(result));
  }
}

// The file dialog: the top-level window that holds our extension's button.
bool isSaveAs(HWND window) { return hasControl(window, IDC_SAVE_AS_ADVANCED); }

void saveAs(HMODULE resources) {
  DocInfoBlock info{};
  velmo::writeSlot(info.title, std::wstring(L"Quarterly report"));

  // A typed name, OK.
  std::wstring path = L"Report_ Q1_Q2.final.pdf";
  Answer answer = Answer::Unavailable;
  withDriver(
      [&](DWORD thread) {
        HWND dialog = waitFor(thread, isSaveAs);
        if (!dialog) return check(false, L"Save-As never appeared");
        checkInFront(thread, dialog, L"Save-As");
        wchar_t suggested[MAX_PATH] = {};
        SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(suggested));
        check(std::wstring(suggested) == L"Report_ Q1_Q2.final.pdf", L"Save-As suggests the cleaned name, not " +
                                                                          std::wstring(suggested));
        shoot(dialog, L"save_as");
        SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x47c /* cmb13 */, reinterpret_cast<LPARAM>(L"out"));
        SendMessageW(dialog, CDM_SETCONTROLTEXT, 0x480 /* edt1 */, reinterpret_cast<LPARAM>(L"out"));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      },
      [&] {
        putApplicationInFront();
        answer = korvipdu::showSaveAs(nullptr, path, info, resources);
      });
  check(answer == Answer::Chosen, L"Save-As OK chooses");
  const std::size_t slash = path.find_last_of(L"\\/");
  check(path.substr(slash == std::wstring::npos ? 0 : slash + 1) == L"out", L"the typed name comes back: " + path);

  // The extension's button opens Document Properties on the record; Cancel then cancels.
  path = L"x.pdf";
  withDriver(
      [&](DWORD thread) {
        HWND dialog = waitFor(thread, isSaveAs);
        if (!dialog) return check(false, L"Save-As never appeared");
        press(dialog, IDC_SAVE_AS_ADVANCED);
        HWND properties = waitFor(thread, [](HWND w) { return isDialog(w, IDC_DOC_KEYWORDS); });
        if (!properties) return check(false, L"Document Properties never appeared from Save-As");
        check(GetWindow(properties, GW_OWNER) == dialog, L"Document Properties is owned by the file dialog");
        check(textOf(findControl(properties, IDC_DOC_TITLE)) == L"Quarterly report", L"it shows the job's record");
        type(findControl(properties, IDC_DOC_SUBJECT), L"Figures");
        shoot(properties, L"save_as_properties");
        press(properties, IDOK);
        Sleep(300);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      },
      [&] { answer = korvipdu::showSaveAs(nullptr, path, info, resources); });
  check(answer == Answer::Cancelled, L"Save-As Cancel cancels");
  check(velmo::readSlot<std::wstring>(info.subject) == L"Figures", L"the properties edited from Save-As are kept");
}

// The message box of `thread`, waited for, shot, its text checked for each
// of `expected`, and closed.
void shootMessage(DWORD thread, const wchar_t* name, const std::vector<std::wstring>& expected) {
  HWND box = waitFor(thread, [](HWND w) {
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    return std::wstring(cls) == L"#32770";
  });
  if (!box) return check(false, std::wstring(name) + L" never appeared");
  // A message box's text is its static control 0xFFFF.
  wchar_t text[2048] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 2048);
  for (const std::wstring& part : expected)
    check(std::wstring(text).find(part) != std::wstring::npos, std::wstring(name) + L" says " + part + L": " + text);
  shoot(box, name);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

void endMessages(HMODULE resources) {
  korvipdu::useResourcesOf(resources);
  korvipdu::WindowsSaveSystem system(nullptr);
  const std::wstring destination = L"C:\\PDF\\report.pdf", kept = L"C:\\PDF\\report (new pages).pdf";
  const struct {
    const wchar_t* name;
    korvipdu::Notice notice;
  } notices[] = {{L"replace_failed", korvipdu::Notice::ReplaceFailed},
                 {L"merge_failed", korvipdu::Notice::MergeFailed},
                 {L"merge_unavailable", korvipdu::Notice::MergeUnavailable}};
  for (const auto& n : notices)
    // This build's merge library is in velmopd.dll.
    withDriver([&](DWORD thread) {
      shootMessage(thread, n.name, n.notice == korvipdu::Notice::MergeUnavailable
                                       ? std::vector<std::wstring>{destination, kept, L"velmopd.dll"}
                                       : std::vector<std::wstring>{destination, kept});
    },
               [&] { system.tell(n.notice, destination, kept); });
  using velmocommon::AttachmentProblem;
  const std::vector<korvipdu::LeftOutAttachment> leftOut = {
      {L"C:\\Data\\gone.txt", AttachmentProblem::Missing},
      {L"C:\\Data", AttachmentProblem::NotAFile},
      {L"C:\\Data\\locked.xlsx", AttachmentProblem::Unreadable},
      {L"D:\\video.mp4", AttachmentProblem::TooLarge},
      {L"C:\\Data\\notes.txt", AttachmentProblem::ArchiveLevel}};
  std::vector<std::wstring> named = {destination};
  for (const auto& a : leftOut) named.push_back(a.path + L" (");
  withDriver([&](DWORD thread) { shootMessage(thread, L"attachments_left_out", named); },
             [&] { system.tellLeftOut(destination, leftOut); });
  korvipdu::useResourcesOf(nullptr);
}

int runBuild(const std::wstring& dll) {
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) {
    std::wprintf(L"cannot load %ls (error %lu)\n", dll.c_str(), GetLastError());
    return 2;
  }
  const std::size_t slash = dll.find_last_of(L"\\/");
  g_build = dll.substr(slash + 1, dll.size() - slash - 5);
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = dll.c_str();
  request.hModule = module;
  request.lpResourceName = MAKEINTRESOURCEW(IDR_ISOLATION_MANIFEST);
  HANDLE context = CreateActCtxW(&request);
  ULONG_PTR cookie = 0;
  const bool active = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie);
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
  documentProperties(module);
  confirmation(module);
  saveAs(module);
  endMessages(module);
  if (active) DeactivateActCtx(0, cookie);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: document_dialogs_drive OUT_FOLDER DLL...\n");
    return 2;
  }
  g_folder = argv[1];
  int status = 0;
  // Keeps the highest status, so a DLL that cannot be loaded does not stop the others, and its 2
  // outranks the 1 for failed checks.
  for (int i = 2; i < argc; ++i) status = std::max(status, runBuild(argv[i]));
  std::wprintf(L"%d failed check(s)\n", g_failures);
  return status != 0 ? status : (g_failures ? 1 : 0);
}
