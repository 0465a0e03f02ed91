#include "TamberSearchUtility/Ui/ThemedBackground.h"

#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Theme/CGlobalColors.h"
#include "TamberSearchUtility/Ui/CMemDC.h"

void PaintThemedBackground(HWND hwnd, CDC* pDC) {
  CMemDC dc(pDC);
  RECT client;
  GetClientRect(hwnd, &client);
  dc.FillSolidRect(&client, GetGlobalColors().Get(theme::clrDlgBk));
}
