/*
 * Asks for a message password and shows or hides a hint below it on demand. The constructor keeps
 * the hint and the two halves of the change date, and they are formatted only when the hint button
 * is pressed. The typed text travels through UpdateData into m_strPassword, where the caller
 * fetches it after the dialog ends.
 */
#include "TamberSearchUtility/Dialogs/CTamberEncryptionPasswordDlg.h"

#include "Common/Theme/CGlobalColors.h"
#include "Common/Utility/CUtility.h"
#include "TamberSearchUtility/Dialogs/MessageDetailsText.h"
#include "TamberSearchUtility/Dialogs/ResourceText.h"
#include "TamberSearchUtility/Ui/ThemedBackground.h"

namespace {

// The text goes into the markup unescaped, so pass only the program's own labels here; user text
// belongs in Normal.
CString Bold(const CString& text) {
  CString out;
  out.Format(u"<font size=15 face='Arial' color='#1a4a72'><b>%s </b></font>", text.GetString());
  return out;
}

// The hint is the user's own text: escaped, as the details' values are.
CString Normal(const CString& text) { return DetailsValue(text); }

}  // namespace

CTamberEncryptionPasswordDlg::CTamberEncryptionPasswordDlg(const CTDGlobalData& config,
                                                           const CString& strUserName,
                                                           const CString& strHint, DWORD dwDateLow,
                                                           DWORD dwDateHigh, HWND hParent)
    : CTPageDlgBase(IDD, hParent),
      m_config(config),
      m_strUserName(strUserName),
      m_strHint(strHint),
      m_dwDateLow(dwDateLow),
      m_dwDateHigh(dwDateHigh) {}

// Builds two lines, label 123 with the hint and label 124 with the date; the tabs set the values
// apart from the labels.
CString CTamberEncryptionPasswordDlg::ComposeHint(const CString& hint, const CString& date) {
  return Bold(ResourceText(123)) + u"\t" + Normal(hint) + u"\n" + Bold(ResourceText(124)) +
         u"\t\t" + Normal(date);
}

BOOL CTamberEncryptionPasswordDlg::OnInitDialog() {
  CTPageDlgBase::OnInitDialog();
  const CGlobalColors& colors = GetGlobalColors();
  SetBackgroundColor(colors.Get(theme::clrDlgBk));
  SetTextColor(colors.Get(theme::clrDlgText));
  // Each control is attached to its window before it is styled or coloured.
  m_btnHint.SubclassDlgItem(1050, m_hWnd);
  m_config.SetBCGButtonStyle(m_btnHint, -1, colors.Get(theme::clrDlgBk));
  m_hintArea.SubclassDlgItem(2283, m_hWnd);
  m_hintArea.SetBkColor(colors.Get(theme::clrDlgBk));
  return TRUE;
}

void CTamberEncryptionPasswordDlg::DoDataExchange(BOOL bSaveAndValidate) {
  if (bSaveAndValidate) {
    m_strPassword = GetDlgItemText(1010);
  } else {
    SetDlgItemText(1010, m_strPassword);
  }
}

BOOL CTamberEncryptionPasswordDlg::OnCommand(int nID, int nCode) {
  if (nID == 1050) {
    OnBnClickedButtonShowHint();
    return TRUE;
  }
  return CTPageDlgBase::OnCommand(nID, nCode);
}

void CTamberEncryptionPasswordDlg::OnBnClickedButtonShowHint() {
  // m_bHintShown flips first, so the branches below act on the new state: the first press shows
  // the hint, the second empties the area again.
  m_bHintShown = !m_bHintShown;
  if (m_bHintShown) {
    FILETIME ft{m_dwDateLow, m_dwDateHigh};
    const CString date = CUtility::FileTimeToDateTimeString(&ft);
    m_hintArea.SetHtmlText(ComposeHint(m_strHint, date));
    m_btnHint.SetWindowText(u"Hide &Hint");
  } else {
    m_hintArea.SetHtmlText(CString());
    m_btnHint.SetWindowText(u"Show &Hint");
  }
  m_hintArea.Invalidate();
  // Copies the password typed so far into m_strPassword; the edit box keeps its text.
  UpdateData(TRUE);
}

void CTamberEncryptionPasswordDlg::OnPaint(CDC* pDC) { PaintThemedBackground(m_hWnd, pDC); }
