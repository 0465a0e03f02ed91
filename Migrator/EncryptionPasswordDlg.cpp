// The version-1 password prompt.
#include "Migrator/EncryptionPasswordDlg.h"

#include "Common/Utility/CUtility.h"
#include "Migrator/MigratorTexts.h"
#include "Migrator/Resource.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/Windows.h"

// Runs a modal password prompt and hands its outcome back as the dialog's end code. DoModal passes
// the object's address to the static dialog procedure, which stores it in the window on
// WM_INITDIALOG and sends later commands to that object. The password is stored only on OK, so
// read it after DoModal has returned IDOK.
CTamberEncryptionPasswordDlg::CTamberEncryptionPasswordDlg(HINSTANCE hResource,
                                                           const CString& strUserName,
                                                           const CString& strHint,
                                                           ULONGLONG ullDateOfChange)
    : m_hResource(hResource),
      m_strUserName(strUserName),
      m_strHint(strHint),
      m_ullDateOfChange(ullDateOfChange) {}

CTamberEncryptionPasswordDlg::~CTamberEncryptionPasswordDlg() {
  // Overwrites the characters while the member still exists, since its buffer is released after
  // this body.
  for (int i = 0; i < m_strPassword.GetLength(); ++i) m_strPassword.SetAt(i, u'\0');
}

INT_PTR CTamberEncryptionPasswordDlg::DoModal(HWND hParent) {
  return DialogBoxParamW(m_hResource, MAKEINTRESOURCEW(IDD_ENCRYPTION_PASSWORD), hParent, DlgProc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CTamberEncryptionPasswordDlg::DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    reinterpret_cast<CTamberEncryptionPasswordDlg*>(lParam)->OnInitDialog(hDlg);
    return TRUE;
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when the pointer is still null, hence
  // the check below.
  auto* self = reinterpret_cast<CTamberEncryptionPasswordDlg*>(GetWindowLongPtrW(hDlg, DWLP_USER));
  if (uMsg == WM_COMMAND && self) {
    self->OnCommand(hDlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void CTamberEncryptionPasswordDlg::OnInitDialog(HWND hDlg) {
  SetDlgItemTextW(hDlg, IDC_EDIT_HINT, m_strHint);
  FILETIME date = CUtility::ULongLongToFileTime(m_ullDateOfChange);
  // Zero means no known date and leaves the field empty; formatted, it would show a date in 1601.
  SetDlgItemTextW(hDlg, IDC_EDIT_DATE,
                  m_ullDateOfChange ? CUtility::FileTimeToDateTimeString(&date) : CString());
}

// Any result other than Yes counts as refusal, which leaves the prompt open.
bool CTamberEncryptionPasswordDlg::Confirm(HWND hDlg, UINT nTextId) {
  return MessageBoxW(hDlg, MigratorTexts::Load(m_hResource, nTextId),
                     MigratorTexts::Load(m_hResource, IDS_APP_TITLE),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CTamberEncryptionPasswordDlg::OnBnClickedOk(HWND hDlg) {
  // The text is taken as typed, even when empty.
  m_strPassword = platform::ui::DlgItemText(hDlg, IDC_EDIT_PASSWORD);
  EndDialog(hDlg, IDOK);
}

void CTamberEncryptionPasswordDlg::OnCommand(HWND hDlg, int id) {
  switch (id) {
    case IDOK:
      OnBnClickedOk(hDlg);
      return;
    case IDC_BUTTON_IGNORE:
      if (Confirm(hDlg, IDS_CONFIRM_IGNORE)) EndDialog(hDlg, IDIGNORE);
      return;
    // Esc and the window's close box also arrive as IDCANCEL, so they ask the same question.
    case IDCANCEL:
      if (Confirm(hDlg, IDS_CONFIRM_CANCEL)) EndDialog(hDlg, IDCANCEL);
      return;
    default:
      return;
  }
}
