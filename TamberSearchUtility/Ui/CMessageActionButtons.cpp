/*
 * Binds three existing dialog buttons to member objects and then handles them as a group.
 */
#include "TamberSearchUtility/Ui/CMessageActionButtons.h"

#include "Common/Theme/CGlobalColors.h"

// The page's controls must already exist, since subclassing looks them up by identifier; call it
// before Enable.
void CMessageActionButtons::Attach(HWND hPage, BOOL bFlat) {
  m_btnOpen.SubclassDlgItem(1040, hPage);
  m_btnSave.SubclassDlgItem(1041, hPage);
  m_btnDetails.SubclassDlgItem(1043, hPage);
  for (CXPStyleButtonST* button : {&m_btnOpen, &m_btnSave, &m_btnDetails}) {
    button->SetThemeHelper(GetGlobalColors().GetThemeHelper());
    button->SetFlat(bFlat);
  }
  m_btnOpen.SetIcon(111);
  m_btnSave.SetIcon(110);
}

void CMessageActionButtons::Enable(BOOL bEnable) {
  for (CXPStyleButtonST* button : {&m_btnOpen, &m_btnSave, &m_btnDetails}) {
    button->EnableWindow(bEnable);
  }
}
