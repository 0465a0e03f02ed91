#include "TamberSearchforArchive/CAboutDlg.h"

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/Gdi/WinGdi.h"

namespace {
// This program's copy of the link-button style: no picture, and a white face, hot or not.
constexpr COLORREF kLinkFace = RGB(255, 255, 255);
}  // namespace

void CAboutDlg::StyleLinkButton(CBCGButton& button) {
  Config().SetBCGButtonStyle(button, -1, kLinkFace);
}
