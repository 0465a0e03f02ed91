// The file-save dialog and the folder picker, answered by the script.
#include "Platform/Ui/CommonDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/FileSystem.h"

namespace {

constexpr std::size_t kMaxPath = 260;
// Each thread has its own value. GetSaveFileNameW clears it on entry, so after a cancel it reads 0
// and no code of an earlier call lingers.
thread_local DWORD t_commDlgError = 0;

std::u16string TextOf(LPCWSTR text) {
  // A small integer in place of the pointer is a resource id, which can't be read as text, so it
  // counts as no title.
  return text != nullptr && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string();
}

// The script's answer: the path, or empty for a cancel; records the showing.
std::u16string AskScript(platform::ui::ShownPicker shown) {
  auto step = platform::ui::detail::TakePickerStep(shown.title);
  shown.defaultAnswer = !step.has_value();
  shown.answer = step ? step->text : std::u16string();
  platform::ui::detail::RecordPicker(shown);
  return shown.answer;
}

// Index where the last part of the path starts: 5 for "C:\a\b.txt", 0 without a separator, the
// path's length when it ends in one.
std::size_t NameStart(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

}  // namespace

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
  t_commDlgError = 0;
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return FALSE;
  platform::ui::ShownPicker shown;
  shown.kind = platform::ui::ShownPicker::Kind::SaveFile;
  shown.title = TextOf(ofn->lpstrTitle);
  shown.initial = ofn->lpstrFile;
  std::u16string path = AskScript(shown);
  if (path.empty()) return FALSE;
  // As the system's dialog: with OFN_FILEMUSTEXIST a name of no existing file is refused (the
  // user is told and can only pick an existing file or cancel).
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !PathFileExistsW(path.c_str())) {
    platform::ui::detail::AddProblem(
        "the file chosen to save to does not exist (OFN_FILEMUSTEXIST)");
    return FALSE;
  }
  std::size_t name = NameStart(path);
  std::size_t dot = path.find_last_of(u'.');
  // A dot in a folder name is no extension: in "C:\v1.2\report" the dot is at 5 but the name
  // starts at 8. A trailing dot does count, so "report." gets nothing added.
  bool hasExtension = dot != std::u16string::npos && dot >= name;
  if (!hasExtension && ofn->lpstrDefExt != nullptr && *ofn->lpstrDefExt != 0) {
    path += u'.';
    path += ofn->lpstrDefExt;
    // Worked out from the lengths, not searched for, since the default extension may hold a dot of
    // its own, as "tar.gz" does.
    dot = path.size() - std::u16string(ofn->lpstrDefExt).size() - 1;
    hasExtension = true;
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    t_commDlgError = FNERR_BUFFERTOOSMALL;
    // As on Windows, the first two characters tell the size needed.
    if (ofn->nMaxFile >= 2) {
      auto needed = static_cast<WORD>(path.size() + 1);
      std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
    }
    return FALSE;
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = 0;
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = hasExtension ? static_cast<WORD>(dot + 1) : 0;
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    std::u16string title = path.substr(name, ofn->nMaxFileTitle - 1);
    std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[title.size()] = 0;
  }
  return TRUE;
}

DWORD CommDlgExtendedError() { return t_commDlgError; }

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (info == nullptr) return nullptr;
  // Runs before the script is asked, so the callback is called even for a showing that ends in a
  // cancel.
  if (info->lpfn != nullptr) info->lpfn(nullptr, BFFM_INITIALIZED, 0, info->lParam);
  platform::ui::ShownPicker shown;
  shown.kind = platform::ui::ShownPicker::Kind::Folder;
  shown.title = TextOf(info->lpszTitle);
  std::u16string path = AskScript(shown);
  // A path too long counts as a cancel. This also bounds the copy below: at most 259 characters
  // and the terminator.
  if (path.empty() || path.size() >= kMaxPath) return nullptr;
  if (info->pszDisplayName != nullptr) {
    std::u16string trimmed = path;
    // Without the trimming "C:\data\" would give an empty name instead of "data". The item list
    // still gets the path untrimmed.
    while (trimmed.size() > 1 && (trimmed.back() == u'\\' || trimmed.back() == u'/')) {
      trimmed.pop_back();
    }
    std::u16string name = trimmed.substr(NameStart(trimmed));
    std::copy(name.begin(), name.end(), info->pszDisplayName);
    info->pszDisplayName[name.size()] = 0;
  }
  return platform::ui::MakeItemList(path);
}
