#include "Common/Theme/CThemeImage.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"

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
      m_hBitmap = image;
    }
  }
  // No record of this program has a resource id: there is no resource to fall back on.
  return m_hBitmap != nullptr || m_hIcon != nullptr;
}

void CThemeImage::Draw(CDC* pDC, int x, int y) const {
  BITMAP bm;
  if (pDC == nullptr || !GetSize(&bm)) return;
  CDC memory;
  memory.CreateCompatibleDC(pDC);
  HGDIOBJ old = memory.SelectObject(m_hBitmap);
  pDC->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

BOOL CThemeImage::GetSize(BITMAP* pBitmap) const {
  if (m_hBitmap == nullptr || pBitmap == nullptr) return FALSE;
  return GetObjectW(m_hBitmap, sizeof(BITMAP), pBitmap) != 0;
}
