// CThemeImage: one picture of the theme, a bitmap or an icon loaded from a file of the install
// folder. Icons are kept but never drawn by Draw. The user-interface thread only.
#pragma once

#include "Platform/AFX/CDC.h"
#include "Platform/Win32/CString.h"

class CTDGlobalData;

class CThemeImage {
 public:
  CThemeImage() = default;
  ~CThemeImage() { DeleteObjects(); }
  CThemeImage(const CThemeImage&) = delete;
  CThemeImage& operator=(const CThemeImage&) = delete;

  void SetCRC(DWORD dwCRC) { m_dwCRC = dwCRC; }
  DWORD GetCRC() const { return m_dwCRC; }
  // With |bResolve|, a name becomes the file of that name in the install folder of |pConfig|,
  // and nothing when there is no such file. A name ending in ".ico" (any case) is an icon.
  void SetFile(const CString& strName, BOOL bResolve, const CTDGlobalData* pConfig = nullptr);
  const CString& GetFile() const { return m_strFile; }
  BOOL IsIcon() const { return m_bIsIcon; }
  // Loads the file anew, a bitmap grown from 96 dots per inch to the screen's resolution; FALSE
  // when nothing could be loaded.
  BOOL Load();
  // Draws the bitmap with its top-left corner at (x, y); nothing for an icon or no picture.
  void Draw(CDC* pDC, int x, int y) const;
  BOOL GetSize(BITMAP* pBitmap) const;
  HBITMAP GetBitmap() const { return m_hBitmap; }
  HICON GetIcon() const { return m_hIcon; }
  void DeleteObjects();
  // Back to an empty record: no picture, no file, no checksum.
  void Reset();

 private:
  DWORD m_dwCRC = 0xFFFFFFFF;
  DWORD m_dwUnused = 0xFFFFFFFF;
  CString m_strFile;
  HBITMAP m_hBitmap = nullptr;
  HICON m_hIcon = nullptr;
  UINT m_nResourceId = 0;
  BOOL m_bIsIcon = FALSE;
};
