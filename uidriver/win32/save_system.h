// The save flow on Windows: the escapes go to the job's device context with
// ExtEscape, questions are the common Save-As dialog and the driver's own
// dialogs, messages are message boxes, the merge library is loaded from the
// driver directory, the finished file is opened by the shell, and a
// companion window (string 31) is told by WM_COPYDATA.
#pragma once

#include "platform/files.h"
#include "uidriver/events/save_system.h"

#include <windows.h>

namespace korvipdu {

class WindowsSaveSystem : public SaveSystem {
 public:
  explicit WindowsSaveSystem(HDC dc);

  int escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) override;
  WString userName() override;
  WString applicationName() override;
  WString producerText() override;
  void presetProperties(DocInfoBlock&) override {}
  WString fileToWrite(const WString& destination) override { return destination; }
  // The engine writes the destination itself.
  bool putInPlace(const WString&, const WString&) override { return true; }
  Answer chooseFile(WString& path, DocInfoBlock& info) override;
  bool canChooseFile() override { return true; }
  Answer chooseExistingFileAction(const WString& path, velmocommon::ExistingFileAction& action) override;
  void tell(Notice notice, const WString& path, const WString& other) override;
  void tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) override;
  bool exists(const WString& path) override;
  bool isFolder(const WString& path) override;
  bool openExclusively(const WString& path) override;
  WString temporaryFolder() override;
  WCHAR separator() override { return L'\\'; }
  bool isFullPath(const WString& path) override { return platform::isAbsolutePath(path); }
  bool removeFile(const WString& path) override;
  bool moveToNewName(const WString& from, const WString& to) override;
  MergeResult merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) override;
  void openFile(const WString& path) override;
  void notifyStart(const WString& destination) override;
  void notifyEnd() override;

 private:
  HDC dc_;
  // The printing application's window (the foreground window, or its
  // parent): the owner of every window of the start of the document.
  HWND owner_;
};

// The text of string `id` with %1 and %2 replaced.
std::wstring formatText(UINT id, const std::wstring& first, const std::wstring& second);

}  // namespace korvipdu
