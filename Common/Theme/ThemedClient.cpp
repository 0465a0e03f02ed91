/*
 * Fills the background first and lays the picture over it off-screen; the result reaches the
 * target when dc is destroyed on return.
 */
#include "Common/Theme/ThemedClient.h"

#include "Common/Theme/CMemDC.h"
#include "Platform/Win32/Windows.h"

void PaintThemedClient(HWND hwnd, CDC* pDC, const CThemeImage* pHeader) {
  CMemDC dc(pDC);
  RECT client;
  GetClientRect(hwnd, &client);
  dc.FillSolidRect(&client, GetGlobalColors().Get(theme::clrDlgBk));
  if (pHeader != nullptr) pHeader->Draw(&dc, client.left, client.top);
}
