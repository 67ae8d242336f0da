#include "uidriver/win32/save_system.h"

#include "merge/korvipdc.h"
#include "platform/user.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/document_dialogs.h"
#include "uidriver/win32/driver_library.h"
#include "uidriver/win32/module.h"

#include <shellapi.h>

namespace korvipdu {
namespace {

// Companion-window messages: the destination at the start, nothing at the end.
constexpr ULONG_PTR kCompanionStart = 9029;
constexpr ULONG_PTR kCompanionEnd = 9031;

// May return null when no window is in the foreground; dialogs and message boxes then have no
// owner, and applicationName gives an empty name.
HWND printingWindow() {
  HWND window = GetForegroundWindow();
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  return parent != nullptr ? parent : window;
}

void replaceAll(std::wstring& text, const wchar_t* mark, const std::wstring& value) {
  const std::wstring what(mark);
  // The search resumes behind the inserted value, so a value containing the mark cannot loop
  // forever: putting "x%1" for "%1" in "a %1 b" matches at 2 and goes on from 5. The mark must not
  // be empty.
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + value.size()))
    text.replace(at, what.size(), value);
}

void sendToCompanion(ULONG_PTR kind, const std::wstring& data) {
  const std::wstring title = loadText(IDS_COMPANION_WINDOW);
  // An empty title would make FindWindowW match any window without a caption.
  if (title.empty()) return;
  HWND companion = FindWindowW(nullptr, title.c_str());
  if (companion == nullptr) return;
  COPYDATASTRUCT copy = {};
  copy.dwData = kind;
  // The size is in bytes and leaves out the terminator: "C:\a.pdf" is 8 characters and 16 bytes,
  // so a receiver has to go by cbData to find the end.
  copy.cbData = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  copy.lpData = data.empty() ? nullptr : const_cast<wchar_t*>(data.data());
  // SendMessageW returns only after the companion has handled the message, which keeps the data
  // alive for as long as it is being read. WM_COPYDATA must not be posted.
  SendMessageW(companion, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

}  // namespace

std::wstring formatText(UINT id, const std::wstring& first, const std::wstring& second) {
  std::wstring text = loadText(id);
  replaceAll(text, L"%1", first);
  replaceAll(text, L"%2", second);
  return text;
}

// The owner is looked up once, here; a later change of the foreground window does not affect it.
WindowsSaveSystem::WindowsSaveSystem(HDC dc) : dc_(dc), owner_(printingWindow()) {}

int WindowsSaveSystem::escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                              std::uint32_t outSize) {
  return ExtEscape(dc_, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                   static_cast<int>(outSize), static_cast<LPSTR>(out));
}

WString WindowsSaveSystem::userName() { return platform::currentUserName(); }

WString WindowsSaveSystem::applicationName() {
  wchar_t title[64] = {};
  // The buffer holds 63 characters and the terminator, so a longer caption is cut. No owner, an
  // empty caption and a failure all give an empty name.
  if (owner_ == nullptr || GetWindowTextW(owner_, title, 64) <= 0) return {};
  return title;
}

WString WindowsSaveSystem::producerText() { return loadText(IDS_PRODUCER); }

Answer WindowsSaveSystem::chooseFile(WString& path, DocInfoBlock& info) { return showSaveAs(owner_, path, info); }

Answer WindowsSaveSystem::chooseExistingFileAction(const WString&, velmocommon::ExistingFileAction& action) {
  const int chosen = showConfirmation(owner_);
  if (chosen == 0) return Answer::Cancelled;
  action = static_cast<velmocommon::ExistingFileAction>(chosen);
  return Answer::Chosen;
}

void WindowsSaveSystem::tell(Notice notice, const WString& path, const WString& other) {
  const wchar_t* const product = L"VelmoPDF Pro";
  // Like the dialogs, a message shown by the 64-bit print host comes to the
  // front (document_dialogs.cpp).
  constexpr UINT kFront = MB_SETFOREGROUND;
  ManifestScope scope;
  switch (notice) {
    case Notice::OpenFailed:
      MessageBoxW(owner_, loadText(IDS_OPEN_FAILED).c_str(), loadText(IDS_UNEXPECTED_ERROR).c_str(), MB_OK | kFront);
      return;
    case Notice::NoOutputFolder:
      MessageBoxW(owner_, loadText(IDS_NO_OUTPUT_FOLDER).c_str(), product, MB_OK | MB_ICONWARNING | kFront);
      return;
    case Notice::FolderMissing:
      MessageBoxW(owner_, formatText(IDS_FOLDER_MISSING, path, {}).c_str(), product, MB_OK | MB_ICONWARNING | kFront);
      return;
    case Notice::NoOutputFile:
      MessageBoxW(owner_, loadText(IDS_NO_OUTPUT_FILE).c_str(), product, MB_OK | MB_ICONWARNING | kFront);
      return;
    case Notice::PathTooLong:
      MessageBoxW(owner_, formatText(IDS_PATH_TOO_LONG, path, {}).c_str(), product, MB_OK | MB_ICONWARNING | kFront);
      return;
    case Notice::RelativePath:
      MessageBoxW(owner_, formatText(IDS_RELATIVE_PATH, path, {}).c_str(), product, MB_OK | MB_ICONWARNING | kFront);
      return;
    case Notice::MergeFailed:
    case Notice::MergeUnavailable:
    case Notice::ReplaceFailed: {
      const UINT text = notice == Notice::MergeFailed        ? IDS_MERGE_FAILED
                        : notice == Notice::MergeUnavailable ? IDS_MERGE_UNAVAILABLE
                                                             : IDS_REPLACE_FAILED;
      std::wstring message = formatText(text, path, other);
      // The merge library's file differs between the 32-bit and the 64-bit set.
      replaceAll(message, L"%3", driverSetFile(DriverSetLibrary::Merge));
      // The end of the document has no window of its own to belong to.
      MessageBoxW(nullptr, message.c_str(), product, MB_OK | MB_ICONERROR | kFront);
      return;
    }
  }
}

// One message: the file, then each attachment left out with why, a line each.
void WindowsSaveSystem::tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) {
  std::wstring text = formatText(IDS_ATTACHMENTS_LEFT_OUT, destination, {});
  for (const LeftOutAttachment& a : attachments) {
    UINT why = IDS_ATTACHMENT_UNREADABLE;
    switch (a.problem) {
      case velmocommon::AttachmentProblem::Missing: why = IDS_ATTACHMENT_MISSING; break;
      case velmocommon::AttachmentProblem::NotAFile: why = IDS_ATTACHMENT_NOT_A_FILE; break;
      case velmocommon::AttachmentProblem::Unreadable: break;
      case velmocommon::AttachmentProblem::TooLarge: why = IDS_ATTACHMENT_TOO_LARGE; break;
      case velmocommon::AttachmentProblem::ArchiveLevel: why = IDS_ATTACHMENT_ARCHIVE_LEVEL; break;
    }
    text += L"\n" + a.path + L" (" + loadText(why) + L")";
  }
  ManifestScope scope;
  // The end of the document has no window of its own to belong to.
  MessageBoxW(nullptr, text.c_str(), L"VelmoPDF Pro", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

// Folders count as existing too; isFolder tells them apart. Any failure to read the attributes
// counts as not existing.
bool WindowsSaveSystem::exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WindowsSaveSystem::isFolder(const WString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WindowsSaveSystem::openExclusively(const WString& path) {
  // Share mode 0 makes the open fail while anyone else has the file open, and OPEN_EXISTING makes
  // it fail for a missing file instead of creating one. The handle is closed at once, so this is a
  // test, not a lock.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

WString WindowsSaveSystem::temporaryFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so a
  // length above MAX_PATH means that folder holds no usable path.
  return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

bool WindowsSaveSystem::removeFile(const WString& path) { return DeleteFileW(path.c_str()) != FALSE; }

bool WindowsSaveSystem::moveToNewName(const WString& from, const WString& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes the move fail.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != FALSE;
}

MergeResult WindowsSaveSystem::merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) {
  DriverLibrary library(DriverSetLibrary::Merge);
  const auto mergePdf = library.find<MergePDFProc>("MergePDF");
  if (mergePdf == nullptr) return MergeResult::Unavailable;
  return mergePdf(newPath.c_str(), existingPath.c_str(), insertAtBeginning ? 1 : 0) != 0 ? MergeResult::Merged
                                                                                          : MergeResult::Failed;
}

void WindowsSaveSystem::openFile(const WString& path) {
  // The shell's answer is not looked at: a file that cannot be opened goes unreported and does not
  // affect the save.
  ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}

void WindowsSaveSystem::notifyStart(const WString& destination) { sendToCompanion(kCompanionStart, destination); }

void WindowsSaveSystem::notifyEnd() { sendToCompanion(kCompanionEnd, {}); }

}  // namespace korvipdu
