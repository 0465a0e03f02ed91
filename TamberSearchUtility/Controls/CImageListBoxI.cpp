/*
 * Draws list box items from records that the control owns, and keeps those records in step with
 * the window's items. InsertItem copies the caller's structure into a heap record and stores its
 * address as the item data; the same address is the key in m_records. Drawing, reading and
 * deleting go back from item data to record through that map, so an unknown value is ignored and
 * not dereferenced. The parent hands WM_DRAWITEM and WM_DELETEITEM back through OnChildNotify,
 * which draws the item or frees its record.
 */
#include "TamberSearchUtility/Controls/CImageListBoxI.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace {

std::u16string Take(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// Copies |text| into a caller's buffer of |room| units, cut and terminated.
void CopyOut(const std::u16string& text, LPWSTR buffer, int room) {
  if (buffer == nullptr || room <= 0) return;
  // One unit of the room is kept for the terminator: "Folder" with room 5 becomes "Fold".
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(room - 1));
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = u'\0';
}

}  // namespace

CImageListBoxI::~CImageListBoxI() {
  // The window may outlive the object: its items no longer point at anything of ours.
  HWND hwnd = m_hWnd;
  // The handle is copied beforehand because Detach gives it up, and the loop below still needs it
  // to reach the window.
  Detach();
  if (hwnd != nullptr && IsWindow(hwnd)) {
    for (int i = 0, n = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      SendMessageW(hwnd, LB_SETITEMDATA, i, 0);
    }
  }
  m_records.clear();
}

BOOL CImageListBoxI::Attach(UINT nID, HWND hParent) {
  if (!SubclassDlgItem(nID, hParent)) return FALSE;
  // Reached after a successful subclassing, so a failed Attach leaves the colours as they were.
  // They are read once here; SetAppearance can replace them later.
  m_clrText = m_clrDetail = GetSysColor(COLOR_WINDOWTEXT);
  m_clrBack = GetSysColor(COLOR_WINDOW);
  m_clrSelBack = m_clrSelBorder = GetSysColor(COLOR_HIGHLIGHT);
  m_clrSelText = m_clrSelDetail = GetSysColor(COLOR_HIGHLIGHTTEXT);
  return TRUE;
}

int CImageListBoxI::InsertItem(const IMAGELISTBOX_ITEM* pItem) {
  if (pItem == nullptr) return LB_ERR;
  auto record = std::make_unique<Record>();
  record->item = *pItem;
  if (pItem->uMask & ILBIF_TEXT) record->text = Take(pItem->pszText);
  if (pItem->uMask & ILBIF_DETAIL) record->detail = Take(pItem->pszDetail);
  if (pItem->uMask & ILBIF_BADGE) record->badge = Take(pItem->pszBadge);
  // The caller's buffers may be gone after this call. The record's strings hold the texts from
  // here on, so the copied pointers are cleared.
  record->item.pszText = record->item.pszDetail = record->item.pszBadge = nullptr;
  if (!(pItem->uMask & ILBIF_FORMAT)) record->item.uFormat = DT_NOPREFIX;
  const int position =
      static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(pItem->nItem), 0));
  // A negative position is the list box's error code and goes back to the caller as it is.
  // Otherwise the returned position counts, not nItem: with -1 the item is appended.
  if (position < 0) return position;  // the copy goes with |record|
  SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(position),
              reinterpret_cast<LPARAM>(record.get()));
  // The map key equals the item data just set. Changing one without the other would leave the item
  // undrawn and its record unfreed on deletion.
  const Record* key = record.get();
  m_records.emplace(key, std::move(record));
  return position;
}

const CImageListBoxI::Record* CImageListBoxI::RecordOf(int nIndex) const {
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0);
  // LB_ERR answers an index outside the list; 0 is an item without a record.
  if (data == LB_ERR || data == 0) return nullptr;
  auto it = m_records.find(reinterpret_cast<const Record*>(data));
  return it != m_records.end() ? it->second.get() : nullptr;
}

int CImageListBoxI::GetItem(IMAGELISTBOX_ITEM* pItem) const {
  if (pItem == nullptr) return 0;
  const Record* record = RecordOf(pItem->nItem);
  if (record == nullptr) return 0;
  // This is the caller's mask, not the one given at insertion. A text that was not supplied then
  // comes out empty, and the numeric fields come out as the inserted structure held them, apart
  // from the format's default.
  const UINT mask = pItem->uMask;
  if (mask & ILBIF_TEXT) CopyOut(record->text, pItem->pszText, pItem->cchText);
  if (mask & ILBIF_DETAIL) CopyOut(record->detail, pItem->pszDetail, pItem->cchDetail);
  if ((mask & ILBIF_BADGE) && pItem->pszBadge != nullptr) {
    // The caller's buffer must hold the whole badge text.
    std::memcpy(pItem->pszBadge, record->badge.c_str(),
                (record->badge.size() + 1) * sizeof(char16_t));
  }
  if (mask & ILBIF_FLAGS) pItem->uFlags = record->item.uFlags;
  if (mask & ILBIF_FORMAT) pItem->uFormat = record->item.uFormat;
  if (mask & ILBIF_IMAGE) pItem->iImage = record->item.iImage;
  if (mask & ILBIF_SELIMAGE) pItem->iSelImage = record->item.iSelImage;
  if (mask & ILBIF_PARAM) pItem->lParam = record->item.lParam;
  return 1;
}

// The lists are exchanged, not destroyed, here or in the destructor, so their lifetime stays with
// the caller. Another kind changes nothing and answers null.
HIMAGELIST CImageListBoxI::SetImageList(HIMAGELIST hImages, int nKind) {
  if (nKind == 0) return std::exchange(m_hImages, hImages);
  if (nKind == 1) return std::exchange(m_hSelImages, hImages);
  return nullptr;
}

// Nothing is invalidated here, unlike in SetDetailFont: the new values show when the items are
// next drawn.
void CImageListBoxI::SetAppearance(COLORREF clrText, COLORREF clrDetail, COLORREF clrBack,
                                   COLORREF clrSelBack, COLORREF clrSelText, COLORREF clrSelDetail,
                                   COLORREF clrSelBorder, int nItemMarginX, int nItemMarginY,
                                   int nTitleMarginX, int nTitleMarginY, int nGap,
                                   int nDetailOffset, int nCornerWidth, int nCornerHeight) {
  m_clrText = clrText;
  m_clrDetail = clrDetail;
  m_clrBack = clrBack;
  m_clrSelBack = clrSelBack;
  m_clrSelText = clrSelText;
  m_clrSelDetail = clrSelDetail;
  m_clrSelBorder = clrSelBorder;
  m_nItemMarginX = nItemMarginX;
  m_nItemMarginY = nItemMarginY;
  m_nTitleMarginX = nTitleMarginX;
  m_nTitleMarginY = nTitleMarginY;
  m_nGap = nGap;
  m_nDetailOffset = nDetailOffset;
  m_nCornerWidth = nCornerWidth;
  m_nCornerHeight = nCornerHeight;
}

HFONT CImageListBoxI::SetDetailFont(HFONT hFont) {
  HFONT previous = std::exchange(m_hDetailFont, hFont);
  Invalidate();
  return previous;
}

int CImageListBoxI::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CImageListBoxI::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CImageListBoxI::SetCurSel(int nIndex) {
  return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nIndex)));
}
// m_records is not cleared here; the records go through the WM_DELETEITEM notices that the reset
// causes.
void CImageListBoxI::ResetContent() { SendMessage(LB_RESETCONTENT); }
void CImageListBoxI::SetItemHeight(int nHeight) {
  SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(static_cast<WORD>(nHeight), 0));
}

// Erasing by key makes a value of 0, or one already erased, a harmless no-op.
void CImageListBoxI::DeleteItem(ULONG_PTR data) {
  m_records.erase(reinterpret_cast<const Record*>(data));
}

void CImageListBoxI::DrawItem(const DRAWITEMSTRUCT* pDIS) {
  if (pDIS == nullptr || pDIS->hDC == nullptr) return;  // the runtime's notices draw nothing
  auto it = m_records.find(reinterpret_cast<const Record*>(pDIS->itemData));
  if (it == m_records.end()) return;  // an empty list's dummy item
  const IMAGELISTBOX_ITEM& item = it->second->item;
  const Record& record = *it->second;
  CDC dc;
  dc.Attach(pDIS->hDC);
  const bool selected = (pDIS->itemState & ODS_SELECTED) != 0;
  const bool round = (item.uMask & ILBIF_FLAGS) && (item.uFlags & ILBF_ROUND_FRAME);
  const UINT flags = (item.uMask & ILBIF_FLAGS) ? item.uFlags : 0;
  RECT r = pDIS->rcItem;

  // 1. Background, margins, the rounded frame.
  dc.FillSolidRect(&r, selected && !round ? m_clrSelBack : m_clrBack);
  // The fill comes before this inset, so the margins get the background colour too.
  InflateRect(&r, -m_nItemMarginX, -m_nItemMarginY);
  if (selected && round) {
    CPen pen(PS_SOLID, 1, m_clrSelBorder);
    CBrush brush(m_clrSelBack);
    HGDIOBJ oldPen = dc.SelectObject(&pen);
    HGDIOBJ oldBrush = dc.SelectObject(&brush);
    dc.RoundRect(&r, POINT{m_nCornerWidth, m_nCornerHeight});
    // The old pen and brush must be back in the DC before the local ones are destroyed at the end
    // of this block, since GDI objects must not be deleted while selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
  }
  // Applied whether or not the item is selected, so the contents do not shift when the selection
  // changes.
  if (round) InflateRect(&r, -m_nCornerWidth, -m_nCornerHeight);

  // 2. Font and colours.
  HGDIOBJ oldFont =
      dc.SelectObject(m_hFont != nullptr ? m_hFont : GetStockObject(DEFAULT_GUI_FONT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetBkColor(selected && !round ? m_clrSelBack : m_clrBack);
  dc.SetTextColor(selected ? m_clrSelText : m_clrText);

  // 3. The picture (and the badge text with it).
  if ((item.uMask & ILBIF_IMAGE) && m_hImages != nullptr) {
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(m_hImages, &cx, &cy);
    // The selected picture needs its mask bit and its list; otherwise the normal one is drawn. The
    // size comes from the normal list in both cases.
    const bool useSel = selected && (item.uMask & ILBIF_SELIMAGE) && m_hSelImages != nullptr;
    HIMAGELIST list = useSel ? m_hSelImages : m_hImages;
    const int index = useSel ? item.iSelImage : item.iImage;
    if (flags & ILBF_IMAGE_RIGHT) {
      const int x = r.right - cx;
      int y = r.top + (r.bottom - r.top - cy) / 2;
      if ((item.uMask & ILBIF_BADGE) && !record.badge.empty()) {
        // The font is chosen before measuring, because the extent depends on the selected font.
        if (m_hDetailFont != nullptr) dc.SelectObject(m_hDetailFont);
        const SIZE badge = dc.GetTextExtent(record.badge.c_str());
        // Badge, gap and picture are centred as one block. In a rectangle from 0 to 60 with badge
        // height 14, gap 4 and picture height 32, the block is 50 high: the badge starts at 5 and
        // the picture at 23.
        const int block = badge.cy + m_nGap + cy;
        const int top = r.top + (r.bottom - r.top - block) / 2;
        RECT badgeRect{x, top, r.right, top + badge.cy};
        dc.DrawText(record.badge.c_str(), &badgeRect, item.uFormat);
        y = top + badge.cy + m_nGap;
      }
      ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT);
      // The picture's width is taken off, so title and detail do not run under it.
      r.right -= cx;
    } else {
      const int x = (flags & ILBF_IMAGE_TOP) ? r.left + (r.right - r.left - cx) / 2 : r.left;
      ImageList_Draw(list, index, dc, x, r.top, ILD_TRANSPARENT);
      if (flags & ILBF_IMAGE_TOP) {
        r.top += cy;
      } else {
        r.left += cx;
      }
    }
  }

  // 4.-5. The title.
  dc.SelectObject(m_hFont != nullptr ? m_hFont : GetStockObject(DEFAULT_GUI_FONT));
  if ((item.uMask & ILBIF_TEXT)) {
    InflateRect(&r, -m_nTitleMarginX, -m_nTitleMarginY);
    r.left += 10;
    // DT_CALCRECT alters the rectangle instead of drawing, so a copy is measured and r keeps its
    // full width for the real output.
    RECT measure = r;
    dc.DrawText(record.text.c_str(), &measure, item.uFormat | DT_CALCRECT);
    dc.DrawText(record.text.c_str(), &r, item.uFormat);
    // The detail text starts below the measured title. The title's insets stay in r and so apply
    // to the detail as well.
    r.top += measure.bottom - measure.top;
  }

  // 6.-7. The detail text.
  dc.SetTextColor(selected ? m_clrSelDetail : m_clrDetail);
  if ((item.uMask & ILBIF_DETAIL) && !record.detail.empty()) {
    if (m_hDetailFont != nullptr) dc.SelectObject(m_hDetailFont);
    InflateRect(&r, -m_nGap, 0);
    r.top += m_nDetailOffset;
    RECT measure = r;
    dc.DrawText(record.detail.c_str(), &measure, item.uFormat | DT_CALCRECT);
    dc.DrawText(record.detail.c_str(), &r, item.uFormat);
    r.top += measure.bottom - measure.top;
  }
  dc.SelectObject(oldFont);
  // The DC belongs to the sender of the message; without Detach the local CDC would delete it.
  dc.Detach();
}

int CImageListBoxI::ItemFromPoint(int, int y) const {
  const int height = static_cast<int>(SendMessage(LB_GETITEMHEIGHT));
  const int top = static_cast<int>(SendMessage(LB_GETTOPINDEX));
  if (height <= 0 || y < 0) return -1;
  // Assumes one height for all items. With height 20, top index 3 and y 45 the index is 3 + 2 = 5,
  // which is refused if the list holds just five items.
  const int index = top + y / height;
  return index < GetCount() ? index : -1;
}

BOOL CImageListBoxI::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    *pResult = TRUE;
    // TRUE tells the parent that the notice is dealt with; other messages get FALSE and stay with
    // the parent.
    return TRUE;
  }
  if (message == WM_DELETEITEM) {
    DeleteItem(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData);
    *pResult = TRUE;
    return TRUE;
  }
  return FALSE;
}

LRESULT CImageListBoxI::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(wParam));
    RECT client;
    GetClientRect(&client);
    // Covers the area below the last item, which no DrawItem call paints.
    dc.FillSolidRect(&client, m_clrBack);
    dc.Detach();
    return TRUE;
  }
  if (message == WM_LBUTTONDBLCLK) {
    // The list box handles the click first, so its selection is up to date when the parent is
    // told.
    const LRESULT result = Default(message, wParam, lParam);
    if (ItemFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) >= 0) {
      NMHDR header;
      header.hwndFrom = m_hWnd;
      header.idFrom = 0;
      header.code = NM_DBLCLK;
      // Sent, not posted: header lives on this stack frame and must last until the parent has read
      // it.
      SendMessageW(GetParent(m_hWnd), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
    return result;
  }
  return Default(message, wParam, lParam);
}
