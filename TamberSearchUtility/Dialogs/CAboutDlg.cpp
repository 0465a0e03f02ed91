#include "TamberSearchUtility/Dialogs/CAboutDlg.h"

#include "Common/Theme/CGlobalColors.h"
#include "TamberSearchUtility/Ui/ButtonStyle.h"

void CAboutDlg::StyleLinkButton(CBCGButton& button) {
  SetBCGButtonStyle(button, -1, GetGlobalColors().Get(theme::clrDlgBk));
}
