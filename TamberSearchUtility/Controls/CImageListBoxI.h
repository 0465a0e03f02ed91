// CImageListBoxI: an owner-drawn list box whose items each show a title, a detail text, an
// optional badge text and a picture, in colours and metrics the owner sets. The list box keeps
// its own copy of every item's record and texts and frees each exactly once: when the item is
// deleted, when the content is reset, when the window is destroyed, or with the object. A double
// click on an item (not below the last one) sends the parent WM_NOTIFY NM_DBLCLK with the list
// box as sender and identifier 0. The user-interface thread only.
#pragma once

#include <map>
#include <memory>

#include "Platform/AFX/CDC.h"
#include "Platform/AFX/CWnd.h"
#include "Platform/Ui/CommCtrl.h"

// Which fields of the record are valid.
constexpr UINT ILBIF_TEXT = 0x01;
constexpr UINT ILBIF_DETAIL = 0x02;
constexpr UINT ILBIF_IMAGE = 0x04;
constexpr UINT ILBIF_SELIMAGE = 0x08;
constexpr UINT ILBIF_FLAGS = 0x10;
constexpr UINT ILBIF_FORMAT = 0x20;
constexpr UINT ILBIF_PARAM = 0x40;
constexpr UINT ILBIF_BADGE = 0x80;
// Layout flags.
constexpr UINT ILBF_IMAGE_RIGHT = 0x01;  // picture at the right, badge text above it
constexpr UINT ILBF_IMAGE_TOP = 0x02;    // picture centred above the title
constexpr UINT ILBF_ROUND_FRAME = 0x10;  // rounded selection frame

struct IMAGELISTBOX_ITEM {
  int nItem = -1;
  UINT uMask = 0;
  UINT uFlags = 0;
  UINT uFormat = DT_NOPREFIX;
  LPWSTR pszText = nullptr;
  int cchText = 0;
  LPWSTR pszDetail = nullptr;
  int cchDetail = 0;
  LPWSTR pszBadge = nullptr;
  int iImage = 0;
  int iSelImage = 0;
  LPARAM lParam = 0;
};

class CImageListBoxI : public CWnd {
 public:
  CImageListBoxI() = default;
  ~CImageListBoxI() override;

  // Position of the new item; LB_ERR or LB_ERRSPACE (-1, -2) when it could not be inserted.
  int InsertItem(const IMAGELISTBOX_ITEM* pItem);
  // Copies the fields of the caller's mask: 1, or 0 without such an item or record.
  int GetItem(IMAGELISTBOX_ITEM* pItem) const;
  // kind 0: the normal pictures, 1: those of selected items. Answers the previous list.
  HIMAGELIST SetImageList(HIMAGELIST hImages, int nKind);
  void SetAppearance(COLORREF clrText, COLORREF clrDetail, COLORREF clrBack, COLORREF clrSelBack,
                     COLORREF clrSelText, COLORREF clrSelDetail, COLORREF clrSelBorder,
                     int nItemMarginX, int nItemMarginY, int nTitleMarginX, int nTitleMarginY,
                     int nGap, int nDetailOffset, int nCornerWidth, int nCornerHeight);
  HFONT SetDetailFont(HFONT hFont);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nIndex);
  void ResetContent();
  void SetItemHeight(int nHeight);
  // Draws one item (the parent's WM_DRAWITEM, reflected).
  void DrawItem(const DRAWITEMSTRUCT* pDIS);
  // Subclasses the list box of a dialog and takes its colours from the system, as a list box
  // made by the program does.
  BOOL Attach(UINT nID, HWND hParent);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Record {
    IMAGELISTBOX_ITEM item;
    std::u16string text;
    std::u16string detail;
    std::u16string badge;
  };
  void DeleteItem(ULONG_PTR data);
  const Record* RecordOf(int nIndex) const;
  // The item under a point of the client area; -1 below the last item.
  int ItemFromPoint(int x, int y) const;

  std::map<const Record*, std::unique_ptr<Record>> m_records;  // owned copies
  HIMAGELIST m_hImages = nullptr;
  HIMAGELIST m_hSelImages = nullptr;
  HFONT m_hDetailFont = nullptr;
  COLORREF m_clrText = 0, m_clrDetail = 0, m_clrBack = 0, m_clrSelBack = 0, m_clrSelText = 0,
           m_clrSelDetail = 0, m_clrSelBorder = 0;
  int m_nItemMarginX = 0, m_nItemMarginY = 0, m_nTitleMarginX = 0, m_nTitleMarginY = 0, m_nGap = 0,
      m_nDetailOffset = 0, m_nCornerWidth = 8, m_nCornerHeight = 8;
};
