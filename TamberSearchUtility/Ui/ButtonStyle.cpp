/*
 * Applies the shared look to the button passed in and keeps no state of its own.
 */
#include "TamberSearchUtility/Ui/ButtonStyle.h"

void SetBCGButtonStyle(CBCGButton& button, int nImage, COLORREF clrFace, HIMAGELIST hImageList16) {
  // COLORREF is unsigned, so -1 is 0xFFFFFFFF, which no RGB colour equals.
  if (clrFace == static_cast<COLORREF>(-1)) clrFace = kDefaultButtonFace;
  if (nImage != -1 && hImageList16 != nullptr) {
    button.SetImageList(hImageList16);
    button.SetImagelistOrder(nImage, nImage, nImage, nImage);
  }
  button.m_nFlatStyle = CBCGButton::BUTTONSTYLE_NOBORDERS;
  button.m_bRighImage = FALSE;
  button.m_nAlignStyle = CBCGButton::ALIGN_CENTER;
  button.m_bTransparent = FALSE;
  button.m_bDrawFocus = FALSE;
  button.SetFaceColor(clrFace);
  button.SetHandCursor(TRUE);
}
