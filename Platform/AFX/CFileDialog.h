// Stands in for MFC's CFileDialog and CFolderPickerDialog over the scripted shell dialogs: the
// file dialog runs GetOpenFileNameW or GetSaveFileNameW with its m_ofn record, the folder picker
// SHBrowseForFolderW. MFC filters ("Text|*.txt||") are turned into the system's form. DoModal
// answers IDOK or IDCANCEL.
#pragma once

#include <vector>

#include "Platform/Ui/CommonDialogs.h"
#include "Platform/Win32/CString.h"

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
              HWND parent = nullptr);
  virtual ~CFileDialog() = default;
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  virtual INT_PTR DoModal();
  CString GetPathName() const { return CString(m_ofn.lpstrFile); }

  OPENFILENAMEW m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  std::vector<char16_t> m_file;
  std::u16string m_filter;
  CString m_defaultExtension;
};

class CFolderPickerDialog {
 public:
  explicit CFolderPickerDialog(LPCWSTR title = nullptr, HWND parent = nullptr);
  virtual ~CFolderPickerDialog() = default;

  virtual INT_PTR DoModal();
  CString GetPathName() const { return m_path; }

 private:
  CString m_title;
  HWND m_parent;
  CString m_path;
};
