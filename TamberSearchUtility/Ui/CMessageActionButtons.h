// The Open, Save and Details buttons (1040, 1041, 1043) the two pages share: drawn in the
// theme's visual style, Open and Save with their pictures (111 and 110 of the resource library).
#pragma once

#include "Platform/AFX/CBCGButton.h"

class CMessageActionButtons {
 public:
  // Takes over the three buttons of |hPage|; |bFlat| for the flat look.
  void Attach(HWND hPage, BOOL bFlat);
  // Enables or disables all three.
  void Enable(BOOL bEnable);

 private:
  CXPStyleButtonST m_btnOpen;
  CXPStyleButtonST m_btnSave;
  CXPStyleButtonST m_btnDetails;
};
