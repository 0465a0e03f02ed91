// The file and folder dialogs over the scripted shell dialogs.
#include "Platform/AFX/CFileDialog.h"

#include <algorithm>

#include "Platform/AFX/OpenFileDialog.h"

// The dialog structure points into this object's own file, filter and extension members, so those
// must not be resized or reassigned while it is in use.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName,
                         DWORD flags, LPCWSTR filter, HWND parent)
    : m_bOpenFileDialog(openFileDialog), m_file(520, 0), m_defaultExtension(defaultExtension) {
  if (fileName != nullptr) {
    std::u16string name(fileName);
    // At most 519 of the 520 characters are filled, so the buffer keeps its closing null; a longer
    // name is cut.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), m_file.size() - 1),
                m_file.begin());
  }
  if (filter != nullptr) {
    m_filter = filter;
    // Turns MFC's bar-separated filter into the null-separated list the shell expects:
    // "Text|*.txt||" becomes a label, a pattern and the closing nulls.
    std::replace(m_filter.begin(), m_filter.end(), u'|', u'\0');
  }
  m_ofn.hwndOwner = parent;
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.lpstrDefExt = m_defaultExtension.IsEmpty() ? nullptr : m_defaultExtension.GetString();
  m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}

CFolderPickerDialog::CFolderPickerDialog(LPCWSTR title, HWND parent)
    : m_title(title), m_parent(parent) {}

INT_PTR CFolderPickerDialog::DoModal() {
  BROWSEINFOW info;
  char16_t display[MAX_PATH] = {};
  info.hwndOwner = m_parent;
  info.pszDisplayName = display;
  info.lpszTitle = m_title.IsEmpty() ? nullptr : m_title.GetString();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (list == nullptr) return IDCANCEL;
  char16_t path[MAX_PATH] = {};
  BOOL found = SHGetPathFromIDListW(list, path);
  // Freed before the result is tested, so both outcomes release the list.
  ILFree(list);
  // A choice without a file system path counts as cancelled, and m_path keeps its earlier value.
  if (!found) return IDCANCEL;
  m_path = path;
  return IDOK;
}
