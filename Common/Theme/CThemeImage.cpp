#include "Common/Theme/CThemeImage.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"

namespace {

// The theme's pictures are drawn for 96 dots per inch: on a finer screen they grow with it, as
// the dialogs and their fonts do, pixel by pixel so that the transparent colour of the image
// lists stays exact. |bitmap| is replaced by its larger copy.
HBITMAP GrownToScreen(HBITMAP bitmap) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) == 0) return bitmap;
  const int cx = platform::gdi::ScaledToScreen(bm.bmWidth);
  const int cy = platform::gdi::ScaledToScreen(bm.bmHeight);
  if (cx == bm.bmWidth && cy == bm.bmHeight) return bitmap;
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP grown = CreateCompatibleBitmap(source, cx, cy);
  if (grown == nullptr) {
    DeleteDC(source);
    DeleteDC(target);
    return bitmap;
  }
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HGDIOBJ oldTarget = SelectObject(target, grown);
  SetStretchBltMode(target, COLORONCOLOR);
  StretchBlt(target, 0, 0, cx, cy, source, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  DeleteObject(bitmap);
  return grown;
}

}  // namespace

void CThemeImage::SetFile(const CString& strName, BOOL bResolve, const CTDGlobalData* pConfig) {
  m_strFile = strName;
  if (bResolve && !m_strFile.IsEmpty() && pConfig != nullptr) {
    m_strFile = pConfig->MAKEFILE(strName);
    if (!PathFileExistsW(m_strFile)) m_strFile.Empty();
  }
  if (!m_strFile.IsEmpty()) m_bIsIcon = m_strFile.Right(4).CompareNoCase(u".ico") == 0;
}

void CThemeImage::DeleteObjects() {
  LOGGER::CBWFuncLog log(u"CThemeImage::DeleteObjects");
  if (m_hBitmap != nullptr && !DeleteObject(m_hBitmap)) {
    BWLOG_CONDITION(log, u"DeleteObject( m_hBitmap )", LOGGER::SEVERITY_RECOVERABLE);
  }
  if (m_hIcon != nullptr && !DestroyIcon(m_hIcon)) {
    BWLOG_CONDITION(log, u"DestroyIcon( m_hIcon )", LOGGER::SEVERITY_RECOVERABLE);
  }
  m_hBitmap = nullptr;
  m_hIcon = nullptr;
}

void CThemeImage::Reset() {
  DeleteObjects();
  m_strFile.Empty();
  m_bIsIcon = FALSE;
  m_dwCRC = 0xFFFFFFFF;
}

BOOL CThemeImage::Load() {
  DeleteObjects();
  if (!m_strFile.IsEmpty()) {
    HANDLE image = LoadImageW(nullptr, m_strFile, m_bIsIcon ? IMAGE_ICON : IMAGE_BITMAP, 0, 0,
                              LR_LOADFROMFILE | (m_bIsIcon ? 0 : LR_CREATEDIBSECTION));
    if (m_bIsIcon) {
      m_hIcon = image;
    } else {
      m_hBitmap = GrownToScreen(static_cast<HBITMAP>(image));
    }
  }
  // No record of this program has a resource id: there is no resource to fall back on.
  return m_hBitmap != nullptr || m_hIcon != nullptr;
}

void CThemeImage::Draw(CDC* pDC, int x, int y) const {
  CTDGlobalData::DrawBitmap(m_hBitmap, pDC, x, y);
}

BOOL CThemeImage::GetSize(BITMAP* pBitmap) const {
  if (m_hBitmap == nullptr || pBitmap == nullptr) return FALSE;
  return GetObjectW(m_hBitmap, sizeof(BITMAP), pBitmap) != 0;
}
