/*
 * Wraps two modal dialogs, password and save target, so that callers get either a value or nullopt
 * on cancel. An empty password confirmed with OK is therefore still a value.
 */
#include "TamberSearchUtility/Dialogs/CPasswordPrompt.h"

#include "Platform/AFX/CFileDialog.h"
#include "TamberSearchUtility/Dialogs/CTamberEncryptionPasswordDlg.h"

std::optional<CString> CPasswordPrompt::AskPassword(const PASSWORD_INFO& info,
                                                    ULONGLONG ullDateOfChange) {
  // The dialog takes the date as FILETIME halves: 0x01DA2B3C4D5E6F70 gives low 0x4D5E6F70 and high
  // 0x01DA2B3C.
  CTamberEncryptionPasswordDlg dlg(m_config, info.FullUserName, info.Hint,
                                   static_cast<DWORD>(ullDateOfChange & 0xFFFFFFFF),
                                   static_cast<DWORD>(ullDateOfChange >> 32));
  if (dlg.DoModal() != IDOK) return std::nullopt;
  return dlg.GetEncryptionPassword();
}

// FALSE makes this a save dialog, and the default extension turns a typed "report" into
// "report.msg".
std::optional<CString> AskSaveMessagePath(HWND hOwner) {
  // A file to save to is usually new: asking it to exist (OFN_FILEMUSTEXIST) would refuse every
  // new name.
  CFileDialog dialog(FALSE, u"msg", nullptr, OFN_EXPLORER | OFN_OVERWRITEPROMPT,
                     u"Outlook Message Format(*.msg)|*.msg||", hOwner);
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.GetPathName();
}
