// The file-save dialog and the folder picker, answered by the script.
#include "Platform/Ui/CommonDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Com/Malloc.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/FileSystem.h"

namespace {

constexpr std::size_t kMaxPath = 260;
thread_local DWORD t_commDlgError = 0;

std::u16string TextOf(LPCWSTR text) {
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

std::size_t NameStart(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// A block of the task allocator: the first item's size, the path, and the closing zero size.
constexpr USHORT kMagic = 0x7A11;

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
  bool hasExtension = dot != std::u16string::npos && dot >= name;
  if (!hasExtension && ofn->lpstrDefExt != nullptr && *ofn->lpstrDefExt != 0) {
    path += u'.';
    path += ofn->lpstrDefExt;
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
  if (info->lpfn != nullptr) info->lpfn(nullptr, BFFM_INITIALIZED, 0, info->lParam);
  platform::ui::ShownPicker shown;
  shown.kind = platform::ui::ShownPicker::Kind::Folder;
  shown.title = TextOf(info->lpszTitle);
  std::u16string path = AskScript(shown);
  if (path.empty() || path.size() >= kMaxPath) return nullptr;
  if (info->pszDisplayName != nullptr) {
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == u'\\' || trimmed.back() == u'/')) {
      trimmed.pop_back();
    }
    std::u16string name = trimmed.substr(NameStart(trimmed));
    std::copy(name.begin(), name.end(), info->pszDisplayName);
    info->pszDisplayName[name.size()] = 0;
  }
  std::size_t bytes = sizeof(USHORT) * 2 + (path.size() + 1) * sizeof(char16_t) + sizeof(USHORT);
  auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(bytes));
  if (block == nullptr) return nullptr;
  auto cb = static_cast<USHORT>(bytes - sizeof(USHORT));
  USHORT magic = kMagic, end = 0;
  std::memcpy(block, &cb, sizeof cb);
  std::memcpy(block + 2, &magic, sizeof magic);
  std::memcpy(block + 4, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  std::memcpy(block + bytes - sizeof end, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (list == nullptr || path == nullptr) return FALSE;
  const auto* block = reinterpret_cast<const unsigned char*>(list);
  USHORT magic = 0;
  std::memcpy(&magic, block + 2, sizeof magic);
  if (magic != kMagic) {
    path[0] = 0;
    return FALSE;
  }
  std::size_t n = 0;
  for (char16_t c = 0; n < kMaxPath; ++n) {
    std::memcpy(&c, block + 4 + n * sizeof(char16_t), sizeof c);
    path[n] = c;
    if (c == 0) break;
  }
  return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }
