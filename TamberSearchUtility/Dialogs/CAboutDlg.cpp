/*
 * Styles the about box's link button through the shared configuration, passing the theme's dialog
 * background colour.
 */
#include "TamberSearchUtility/Dialogs/CAboutDlg.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"

void CAboutDlg::StyleLinkButton(CBCGButton& button) {
  Config().SetBCGButtonStyle(button, -1, GetGlobalColors().Get(theme::clrDlgBk));
}
