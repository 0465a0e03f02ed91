#include "TamberSearchUtility/Ui/ThemedBackground.h"

#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/CMemDC.h"
#include "Platform/Win32/Windows.h"

void PaintThemedBackground(HWND hwnd, CDC* pDC) {
  CMemDC dc(pDC);
  RECT client;
  GetClientRect(hwnd, &client);
  dc.FillSolidRect(&client, GetGlobalColors().Get(theme::clrDlgBk));
}
