#include "uidriver/win32/document_dialogs.h"

#include "uidriver/res/resource_ids.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

namespace korvipdu {
namespace {

// The five edits of dialog 109 and the fields they edit.
struct PropertyField {
  int control;
  int limit;  // characters the edit accepts
  // The offset is in bytes, the size in array elements with the terminator included.
  std::size_t offset, units;  // the field in the record
};

// Takes offset and size from one member name, so a table row cannot pair the offset of one field
// with the size of another.
#define KORVIPDU_FIELD(member) offsetof(DocInfoBlock, member), std::size(DocInfoBlock{}.member)
const PropertyField kFields[] = {
    {IDC_DOC_TITLE, 128, KORVIPDU_FIELD(title)},       {IDC_DOC_AUTHOR, 64, KORVIPDU_FIELD(author)},
    {IDC_DOC_SUBJECT, 128, KORVIPDU_FIELD(subject)},   {IDC_DOC_KEYWORDS, 260, KORVIPDU_FIELD(keywords)},
    {IDC_DOC_CREATOR, 64, KORVIPDU_FIELD(creator)},
};
#undef KORVIPDU_FIELD

wchar_t* fieldOf(DocInfoBlock& info, const PropertyField& f) {
  return reinterpret_cast<wchar_t*>(reinterpret_cast<unsigned char*>(&info) + f.offset);
}

void showRecord(HWND dialog, DocInfoBlock& info) {
  for (const PropertyField& f : kFields) {
    // The limit holds for typing only; text set by the program may be longer.
    SendDlgItemMessageW(dialog, f.control, EM_LIMITTEXT, static_cast<WPARAM>(f.limit), 0);
    // The field may lack its terminator only in a damaged record: show what fits.
    std::wstring text(fieldOf(info, f), f.units);
    text.resize(wcsnlen(text.c_str(), f.units));
    SetDlgItemTextW(dialog, f.control, text.c_str());
  }
}

// Writes every field, so it is called on OK alone; Cancel then has nothing to undo.
void readRecord(HWND dialog, DocInfoBlock& info) {
  for (const PropertyField& f : kFields) {
    std::vector<wchar_t> text(static_cast<std::size_t>(f.limit) + 1, L'\0');
    GetDlgItemTextW(dialog, f.control, text.data(), f.limit + 1);
    // The record keeps one character less than the edit takes, then the terminator.
    wchar_t* field = fieldOf(info, f);
    const std::size_t n = wcsnlen(text.data(), f.units - 1);
    // Zeroing the whole field supplies the terminator, as at most units - 1 characters follow, and
    // leaves nothing of a longer old text behind it.
    std::fill(field, field + f.units, L'\0');
    std::copy(text.data(), text.data() + n, field);
  }
}

// When a 32-bit application prints on 64-bit Windows, these dialogs are shown
// by the system's 64-bit print host on its behalf, in a process that is not
// the foreground one, and open behind the application the user is looking
// at. Each dialog the job waits on comes to the front and takes the
// keyboard: the top-most pass raises it even where the system keeps another
// process from taking the foreground.
void bringToFront(HWND dialog) {
  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(dialog);
}

INT_PTR CALLBACK propertiesProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      showRecord(dialog, *reinterpret_cast<DocInfoBlock*>(lparam));
      bringToFront(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        readRecord(dialog, *reinterpret_cast<DocInfoBlock*>(GetWindowLongPtrW(dialog, DWLP_USER)));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK confirmationProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, IDC_CONFIRM_OVERWRITE, IDC_CONFIRM_INSERT, IDC_CONFIRM_OVERWRITE);
      bringToFront(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        int action = 1;
        if (IsDlgButtonChecked(dialog, IDC_CONFIRM_APPEND) == BST_CHECKED) action = 2;
        if (IsDlgButtonChecked(dialog, IDC_CONFIRM_INSERT) == BST_CHECKED) action = 3;
        EndDialog(dialog, action);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The record and the templates' module, for the hook.
struct SaveAsContext {
  DocInfoBlock* info;
  HINSTANCE resources;
};

UINT_PTR CALLBACK saveAsHook(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* dialog = reinterpret_cast<const OPENFILENAMEW*>(lparam);
    SetWindowLongPtrW(child, GWLP_USERDATA, static_cast<LONG_PTR>(dialog->lCustData));
    return TRUE;
  }
  // The file dialog itself (the template's parent) once it is laid out.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == CDN_INITDONE) {
    bringToFront(GetParent(child));
    return FALSE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_SAVE_AS_ADVANCED && HIWORD(wparam) == BN_CLICKED) {
    auto* context = reinterpret_cast<SaveAsContext*>(GetWindowLongPtrW(child, GWLP_USERDATA));
    // Owned by the file dialog (the template's parent), on the record of this job.
    if (context != nullptr) showDocumentProperties(GetParent(child), *context->info, context->resources);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool showDocumentProperties(HWND owner, DocInfoBlock& info, HINSTANCE resources) {
  // Must stay alive until the modal call returns, since the dialog's windows are created during
  // that call.
  ManifestScope scope;
  // A dialog that could not be created returns 0 or -1, which reads as not confirmed.
  return DialogBoxParamW(resources, MAKEINTRESOURCEW(IDD_DOCUMENT_PROPERTIES), owner, propertiesProc,
                         reinterpret_cast<LPARAM>(&info)) == IDOK;
}

int showConfirmation(HWND owner, HINSTANCE resources) {
  ManifestScope scope;
  const INT_PTR result =
      DialogBoxParamW(resources, MAKEINTRESOURCEW(IDD_CONFIRMATION), owner, confirmationProc, 0);
  // Folds the -1 of a failed creation into 0, so callers see it as a cancel.
  return result >= 1 && result <= 3 ? static_cast<int>(result) : 0;
}

Answer showSaveAs(HWND owner, std::wstring& path, DocInfoBlock& info, HINSTANCE resources) {
  wchar_t file[MAX_PATH] = {};
  // The buffer needs room for the terminator: with MAX_PATH at 260, a name of 259 characters still
  // fits.
  if (path.size() >= MAX_PATH) return Answer::Unavailable;  // the caller suggests only names that fit
  std::copy(path.begin(), path.end(), file);
  // May live on the stack because GetSaveFileNameW returns only after the dialog has closed.
  SaveAsContext context{&info, resources};
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.hInstance = resources;
  // Pairs of label and pattern; the literal's own terminator adds the second zero that ends the
  // list.
  dialog.lpstrFilter = L"PDF File(*.pdf)\0*.pdf\0All Files(*.*)\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.Flags = kSaveAsFlags;
  dialog.lCustData = reinterpret_cast<LPARAM>(&context);
  dialog.lpfnHook = saveAsHook;
  dialog.lpTemplateName = MAKEINTRESOURCEW(IDD_SAVE_AS_EXTENSION);
  ManifestScope scope;
  // False stands for a failed call as well as for Cancel; path keeps the suggested name in both
  // cases.
  if (!GetSaveFileNameW(&dialog)) return Answer::Cancelled;
  path.assign(file, wcsnlen(file, MAX_PATH));
  return Answer::Chosen;
}

}  // namespace korvipdu
