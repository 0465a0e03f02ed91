// The open dialog, answered by the script.
#include "Platform/AFX/OpenFileDialog.h"

#include <algorithm>
#include <string>

#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/FileSystem.h"

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return FALSE;
  // The hook gets a null window and its result is ignored.
  if (ofn->lpfnHook != nullptr) ofn->lpfnHook(nullptr, WM_INITDIALOG, 0, ofn->lCustData);
  platform::ui::ShownPicker shown;
  shown.kind = platform::ui::ShownPicker::Kind::OpenFile;
  if (ofn->lpstrTitle != nullptr) shown.title = ofn->lpstrTitle;
  // Read before the answer overwrites the buffer, so the caller must pass a terminated text, even
  // if empty.
  shown.initial = ofn->lpstrFile;
  auto step = platform::ui::detail::TakePickerStep(shown.title);
  shown.defaultAnswer = !step.has_value();
  shown.answer = step ? step->text : std::u16string();
  // Recorded ahead of the checks below, so a cancelled or rejected choice is listed too.
  platform::ui::detail::RecordPicker(shown);
  std::u16string path = shown.answer;
  if (path.empty()) return FALSE;
  if ((ofn->Flags & OFN_FILEMUSTEXIST) != 0 && !PathFileExistsW(path.c_str())) return FALSE;
  // The terminator needs a place: a path of 260 units needs nMaxFile of at least 261.
  if (path.size() + 1 > ofn->nMaxFile) return FALSE;
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  std::size_t slash = path.find_last_of(u"\\/");
  std::size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of(u'.');
  ofn->nFileOffset = static_cast<WORD>(name);
  // A dot in a folder name does not count: "C:\a.b\file" has its dot at 4 but its name at 7,
  // giving 0.
  ofn->nFileExtension = dot != std::u16string::npos && dot >= name ? static_cast<WORD>(dot + 1) : 0;
  return TRUE;
}
