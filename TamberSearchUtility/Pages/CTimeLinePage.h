// CTimeLinePage: the archived messages of one day or of a date range, newest first, ordered by
// the time of the message or of archiving, page by page, from all archive database files
// (CTimeLineMails), in an owner-drawn list; open, save and details act on the selected message.
// Every activation shows page 0 anew. The user-interface thread only.
#pragma once

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPropertiesPages.h"
#include "TamberSearchUtility/Controls/CImageListBoxI.h"
#include "TamberSearchUtility/Dialogs/CPasswordPrompt.h"
#include "TamberSearchUtility/TimeLine/CTimeLineMails.h"
#include "TamberSearchUtility/Ui/CMessageActionButtons.h"

class CTamberSearchUtilityApp;

class CTimeLinePage : public CTPageDlg {
 public:
  enum { IDD = 2243 };
  explicit CTimeLinePage(CTamberSearchUtilityApp& app);
  ~CTimeLinePage() override;

  BOOL OnSetActive() override;
  CImageListBoxI& GetMailList() { return m_list; }
  const CTimeLineMails& GetMails() const { return m_mails; }

  void OnBnClickedButtonShow();
  void OnBnClickedButtonPrevious();
  void OnBnClickedButtonNext();
  void OnOpenMessage();
  void OnSaveMessage();
  void OnMessageDetails();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  BOOL OnNotify(NMHDR* pNMHDR, LRESULT* pResult) override;
  void OnPaint(CDC* pDC) override;
  void OnDestroy() override;

 private:
  void EnableMsgDateItems(BOOL bEnable);
  void EnableUseDateItems(BOOL bEnable);
  void DisplayMails();
  int List_InsertResult(const SEARCH_RESULT& record);
  void List_RemoveAllData();
  // The selected item's row block; null (after text 122) when nothing is selected.
  const ROW_DATA* SelectedRow(bool bTellUser);
  // The colours and the minimum size of the month calendar (1003).
  void SetUpCalendar();
  // The calendar's selected day; the picker |nID|'s date. Today when there is none.
  SYSTEMTIME CalendarDate() const;
  SYSTEMTIME PickerDate(int nID) const;
  void EnableButtons();

  CTamberSearchUtilityApp& m_app;
  CImageListBoxI m_list;
  CBCGButton m_btnShow;
  CBCGButton m_btnPrevious;
  CBCGButton m_btnNext;
  CMessageActionButtons m_actions;
  CFont m_listFont;
  CFont m_detailFont;
  HIMAGELIST m_hShowImages = nullptr;
  CTimeLineMails m_mails;
  CString m_strArchiveRoot;
  CPasswordPrompt m_prompt;
  bool m_bCreated = false;
};
