// CTamberSearchUtilityDlg: the program's main window, a resizable dialog hosting the search page
// and the timeline page, switched by two picture buttons (and Alt+S, Alt+T); File and Help
// commands, the about box, the change-location dialog and the window placement kept in the
// registry, the system menu's about item and the hand-over of a later start. Enter never closes
// it, Escape neither; the close box and Alt+F4 do. The user-interface thread only.
#pragma once

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CResizableDialog.h"
#include "Platform/AFX/CTPropertiesPages.h"
#include "TamberSearchUtility/Search/CIndexSearch.h"

class CTamberSearchUtilityApp;
class CSearchPage;
class CTimeLinePage;

class CTamberSearchUtilityDlg : public CResizableDialog {
 public:
  enum { IDD = 132, IDD_SEARCH = 102, IDD_TIMELINE = 2243, IDR_MAINFRAME = 112 };
  enum Command {
    ID_FILE_CHANGE_LOCATION = 32774,
    ID_FILE_EXIT = 32779,
    ID_HELP_HELP = 32775,
    ID_HELP_ABOUT = 32776,
    IDM_ABOUTBOX = 16,  // the system menu's about item
  };

  explicit CTamberSearchUtilityDlg(CTamberSearchUtilityApp& app, HWND hParent = nullptr);
  ~CTamberSearchUtilityDlg() override;

  // For tests: the search page's index engine.
  void SetSearchEngine(CIndexSearch::ENGINE_SEARCH engine) { m_engine = engine; }
  // A key pressed while the dialog is active, with the Alt key's state: TRUE when consumed.
  BOOL ProcessShortcutKey(UINT nKey, BOOL bAltDown);
  UINT GetCurrentPageId() const { return m_pages.GetCurrentPageId(); }
  CSearchPage* GetSearchPage() const;
  CTimeLinePage* GetTimeLinePage() const;
  SIZE GetMinTrackSize() const { return CResizableDialog::GetMinTrackSize(); }

  int m_nStartPage = 0;  // 0 search page, otherwise the timeline page

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void OnPaint(CDC* pDC) override;
  // Enter and Escape reach the dialog as IDOK and IDCANCEL: neither closes it.
  void OnOK() override {}
  void OnCancel() override {}
  // The close box (and Alt+F4) closes it; the system menu's about item and a later start's
  // hand-over (WM_COPYDATA) are taken here too.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnDestroy() override;
  void OnSize(int cx, int cy) override;

 private:
  BOOL CreateTPages();
  void SelectPage(int nIndex);
  void SetPageButton(CBCGButton& button, int nImage, HIMAGELIST& hImages);
  // 800 by 600 when the full-screen area has room for it, centred on the screen; larger when the
  // pages need more at the screen's resolution.
  void SizeAndCentre();
  // |size| grown to hold both pages at their templates' sizes, as far as the full-screen area
  // allows; never made smaller.
  SIZE HoldingThePages(SIZE size) const;
  // The placement kept in the registry, enlarged when too small for the pages; a maximised one
  // fills the full-screen area.
  void LoadWindowPos();
  void SaveWindowPos();
  void OnMenuFileChangeLocation();
  void OnMenuHelpAbout();
  // TRUE for the about item (the low four bits of |nID| are the system's); the others get the
  // default handling.
  BOOL OnSysCommand(UINT nID);
  // A later start hands its command line over: the data is not used; the dialog comes to the
  // front. Serialised across processes by the copy-data mutex. TRUE.
  BOOL OnCopyData(const COPYDATASTRUCT* pCopyData);

  CTamberSearchUtilityApp& m_app;
  CTPropertiesPages m_pages;
  CBCGButton m_btnSearchPage;
  CBCGButton m_btnTimeLinePage;
  HIMAGELIST m_hSearchImages = nullptr;
  HIMAGELIST m_hTimeLineImages = nullptr;
  CIndexSearch::ENGINE_SEARCH m_engine = nullptr;
  UINT m_nShowCmd = 1;    // SW_SHOWNORMAL
  RECT m_rcNormal{};      // the place of a maximised dialog when it is restored
  SIZE m_sizePagesFit{};  // the window size whose page area holds both pages' templates
  HANDLE m_hCopyDataMutex = nullptr;
  HMENU m_hMenu = nullptr;
  HICON m_hIcon = nullptr;  // the program's icon (112), big and small, and the drag icon
};
