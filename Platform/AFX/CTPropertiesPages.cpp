/*
 * Keeps several child dialogs stacked in one rectangle of a parent window and shows one at a time.
 * Create only records the parent and rectangle, and InsertPage fails until it has succeeded. A
 * page is inserted hidden; SetPage then switches visibility and moves m_nCurrent, which stays -1
 * until a first page is selected.
 */
#include "Platform/AFX/CTPropertiesPages.h"

#include <algorithm>

#include "Platform/Win32/Windows.h"

CTPropertiesPages::~CTPropertiesPages() {
  // Pages go before their windows' parent does; each page destroys its own window.
  m_pages.clear();
}

BOOL CTPropertiesPages::Create(HWND hParent, const RECT& rect, DWORD, UINT) {
  if (hParent == nullptr || !IsWindow(hParent)) return FALSE;
  m_hParent = hParent;
  m_rect = rect;
  return TRUE;
}

int CTPropertiesPages::InsertPage(UINT nID, CTPageDlg* pPage, int, int) {
  // Owned from here on, so a failed insertion also deletes the page; the caller must not touch
  // pPage after -1.
  std::unique_ptr<CTPageDlg> owned(pPage);
  if (m_hParent == nullptr || owned == nullptr || !owned->Create(m_hParent)) return -1;
  // Measured before the page is fitted to the area: what its own layout needs.
  RECT created;
  ::GetClientRect(owned->m_hWnd, &created);
  // Each axis grows separately: pages of 300x200 and 250x400 give 300x400.
  m_templatePages.cx = std::max(m_templatePages.cx, created.right);
  m_templatePages.cy = std::max(m_templatePages.cy, created.bottom);
  ::MoveWindow(owned->m_hWnd, m_rect.left, m_rect.top, m_rect.right - m_rect.left,
               m_rect.bottom - m_rect.top, FALSE);
  ::ShowWindow(owned->m_hWnd, SW_HIDE);
  m_pages.push_back(Page{nID, std::move(owned)});
  return static_cast<int>(m_pages.size()) - 1;
}

BOOL CTPropertiesPages::SetPage(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_pages.size())) return FALSE;
  if (nIndex == m_nCurrent) return TRUE;
  if (CTPageDlg* current = GetCurrentPage()) {
    // A refusal returns before anything has changed, so the old page stays visible and current.
    if (!current->OnKillActive()) return FALSE;
    ::ShowWindow(current->m_hWnd, SW_HIDE);
  }
  // Set before OnSetActive, so a page that asks the container there finds itself current.
  m_nCurrent = nIndex;
  ::ShowWindow(m_pages[nIndex].page->m_hWnd, SW_SHOW);
  m_pages[nIndex].page->OnSetActive();
  return TRUE;
}

UINT CTPropertiesPages::GetCurrentPageId() const {
  return m_nCurrent >= 0 ? m_pages[m_nCurrent].id : 0;
}

CTPageDlg* CTPropertiesPages::GetPage(int nIndex) const {
  return nIndex >= 0 && nIndex < static_cast<int>(m_pages.size()) ? m_pages[nIndex].page.get()
                                                                  : nullptr;
}

void CTPropertiesPages::MoveWindow(const RECT& rect) {
  m_rect = rect;
  for (const Page& p : m_pages) {
    ::MoveWindow(p.page->m_hWnd, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, TRUE);
  }
}
