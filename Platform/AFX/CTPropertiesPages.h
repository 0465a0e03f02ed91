// Stands in for the page classes of TamberAFX: CTPageDlg, a resizable child dialog shown inside
// a page container, told when it becomes active or is left, whose anchored controls follow its
// edges when the container moves it to a new size; and CTPropertiesPages, the container that
// shows one page at a time in a rectangle of its parent, selected by index, reporting the current
// page's identifier, and the size its largest page's template asks for (as a property sheet sizes
// itself to its largest page). The container owns the pages inserted into it. The
// user-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "Platform/AFX/CResizableDialog.h"

class CTPageDlg : public CResizableDialog {
 public:
  using CResizableDialog::CResizableDialog;
  // The page is shown; TRUE.
  virtual BOOL OnSetActive() { return TRUE; }
  // The page is about to be hidden; FALSE keeps it.
  virtual BOOL OnKillActive() { return TRUE; }
};

class CTPropertiesPages {
 public:
  CTPropertiesPages() = default;
  ~CTPropertiesPages();
  CTPropertiesPages(const CTPropertiesPages&) = delete;
  CTPropertiesPages& operator=(const CTPropertiesPages&) = delete;

  // The area |rect| (client coordinates of |hParent|) for the pages. |dwStyle| and |nID| are
  // kept for the caller's sake.
  BOOL Create(HWND hParent, const RECT& rect, DWORD dwStyle, UINT nID);
  void SetControlColorBg(COLORREF color) { m_clrBackground = color; }
  void SetControlVisible(BOOL bVisible) { m_bControlVisible = bVisible; }
  // Creates the page as a child of the parent inside the area; the container takes it over.
  // Answers the page's index, -1 when it cannot be created.
  int InsertPage(UINT nID, CTPageDlg* pPage, int nImage = 0, int nFlags = 0);
  // Leaves the current page (which may refuse) and shows page |nIndex|.
  BOOL SetPage(int nIndex);
  int GetCurrentIndex() const { return m_nCurrent; }
  UINT GetCurrentPageId() const;
  CTPageDlg* GetPage(int nIndex) const;
  CTPageDlg* GetCurrentPage() const { return GetPage(m_nCurrent); }
  // Moves the area (and the pages in it).
  void MoveWindow(const RECT& rect);
  // The smallest area that holds every inserted page at its template's size: the widest and the
  // tallest of the pages as they were created, in pixels. {0, 0} without pages.
  SIZE GetTemplatePagesSize() const { return m_templatePages; }
  HWND GetParentHwnd() const { return m_hParent; }

 private:
  struct Page {
    UINT id;
    std::unique_ptr<CTPageDlg> page;
  };
  std::vector<Page> m_pages;
  HWND m_hParent = nullptr;
  RECT m_rect{};
  int m_nCurrent = -1;
  SIZE m_templatePages{};
  COLORREF m_clrBackground = RGB(255, 255, 255);
  BOOL m_bControlVisible = TRUE;
};
