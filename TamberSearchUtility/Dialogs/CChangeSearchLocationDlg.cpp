/*
 * Lets the user type or pick an archive folder and accepts it only after trying the databases in
 * it. m_strFolder mirrors edit box 1005 through UpdateData, while m_strLocation holds the accepted
 * location, which is what GetSearchLocation returns. Browse changes only m_strFolder;
 * OnBnClickedOk moves it to m_strLocation.
 */
#include "TamberSearchUtility/Dialogs/CChangeSearchLocationDlg.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/AFX/CFileDialog.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UserNames.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"

namespace {

// Not a folder, or a folder with nothing in it.
bool NoArchiveFolder(const CString& folder) {
  // The error_code overloads report a bad path without throwing, and is_empty is asked only once
  // the path is known to be a folder.
  std::error_code error;
  const auto path = platform::ToFsPath(folder.GetString());
  return !std::filesystem::is_directory(path, error) || std::filesystem::is_empty(path, error);
}

}  // namespace

BOOL CChangeSearchLocationDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  AddAnchor(1005, TOP_LEFT, TOP_RIGHT);
  AddAnchor(1007, TOP_RIGHT);
  return TRUE;
}

void CChangeSearchLocationDlg::DoDataExchange(BOOL bSaveAndValidate) {
  if (bSaveAndValidate) {
    m_strFolder = GetDlgItemText(1005);
  } else {
    SetDlgItemText(1005, m_strFolder);
  }
}

BOOL CChangeSearchLocationDlg::OnCommand(int nID, int nCode) {
  if (nID == 1007) {
    OnBnClickedButtonBrowse();
    return TRUE;
  }
  // OK must come here, not to the base class, or the dialog could close without the checks.
  if (nID == IDOK) {
    OnBnClickedOk();
    return TRUE;
  }
  return CResizableDialog::OnCommand(nID, nCode);
}

void CChangeSearchLocationDlg::OnBnClickedButtonBrowse() {
  CFolderPickerDialog picker(u"Select path", m_hWnd);
  if (picker.DoModal() == IDOK) m_strFolder = picker.GetPathName().Left(MAX_PATH);
  UpdateData(FALSE);
}

void CChangeSearchLocationDlg::OnBnClickedOk() {
  LOGGER::CBWFuncLog log(u"CChangeSearchLocationDlg::OnBnClickedOk");
  UpdateData(TRUE);
  const CString box = m_strFolder;
  // An unchanged location, ignoring case, closes at once without opening any database.
  if (box.CompareNoCase(m_strLocation) == 0) {
    EndDialog(IDOK);
    return;
  }
  char16_t user[512] = {};
  ULONG size = 512;
  if (!GetUserNameExW(NameSamCompatible, user, &size)) {
    BWLOG_CONDITION(log, u"! GetUserNameEx", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) %d", static_cast<int>(GetLastError()));
    // Without a name the checks below run on the chosen folder itself.
    user[0] = u'\0';
  }
  const CString folder = box + u"\\" + user;
  auto tell = [&](UINT id, UINT icon, const CString* argument = nullptr) {
    CString text;
    text.Format(ResourceText(id).GetString(), argument != nullptr ? argument->GetString() : u"");
    MessageBoxW(m_hWnd, text, kTextAppTitle, MB_OK | icon);
  };
  if (NoArchiveFolder(folder)) {
    tell(168, MB_ICONERROR);
    return;
  }
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(folder, files);
  if (files.empty()) {
    tell(169, MB_ICONERROR);
    return;
  }
  size_t opened = 0;
  for (const CString& file : files) {
    try {
      archive1::CSQL db;
      if (db.OpenDBForRead(file)) {
        ++opened;
        db.CloseReadDB();
      }
    } catch (...) {
      // A file that throws is named to the user and the loop goes on; one that merely returns
      // false is only left out of the count.
      tell(167, MB_ICONERROR, &file);
    }
  }
  if (opened == 0) {
    tell(171, MB_ICONERROR);
    return;
  }
  // With 2 of 3 files opened, the warning 170 comes first, then 172, and the location still
  // changes.
  if (opened < files.size()) tell(170, MB_ICONWARNING);
  tell(172, MB_ICONINFORMATION);
  // The chosen folder is kept, not the user's subfolder, which the next check would append again.
  m_strLocation = box;
  EndDialog(IDOK);
}
