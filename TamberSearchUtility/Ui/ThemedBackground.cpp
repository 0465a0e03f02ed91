/*
 * Hands window and context on unchanged to the theme code.
 */
#include "TamberSearchUtility/Ui/ThemedBackground.h"

#include "Common/Theme/ThemedClient.h"

void PaintThemedBackground(HWND hwnd, CDC* pDC) { PaintThemedClient(hwnd, pDC); }
