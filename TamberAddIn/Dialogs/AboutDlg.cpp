#include "TamberAddIn/Dialogs/AboutDlg.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr int IDD_ABOUT = 100;
constexpr int IDC_ABOUT_LINK = 1204;
constexpr UINT IDS_ABOUT_TEXT = 277;
constexpr int kAboutLinkId = 1;

HINSTANCE g_hAboutResource = nullptr;
const COptions* g_pAboutOptions = nullptr;

bool IsWebAddress(const CString& address) {
  return address.Left(7).CompareNoCase(u"http://") == 0 ||
         address.Left(8).CompareNoCase(u"https://") == 0;
}

}  // namespace

INT_PTR OpenWebLink(const CString& strBase, LONG lSourceID, int nLinkId) {
  CString link = CUtility::GetWebLink(strBase, static_cast<int>(lSourceID), nLinkId, nullptr);
  // The option files are outside input: anything but a web address (a program, a local file, a
  // script URL) would be started by the shell as if the user had asked for it.
  if (!IsWebAddress(link)) {
    LOGGER::CBWFuncLog log(u"OpenWebLink");
    BWLOG_CONDITION(log, u"link is not an http:// or https:// address",
                    LOGGER::SEVERITY_RECOVERABLE);
    return 0;
  }
  return reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, u"open", link, nullptr, nullptr, SW_SHOWNORMAL));
}

INT_PTR ShowAboutDlg(HINSTANCE hResource, HWND hParent, const COptions* pOptions) {
  g_hAboutResource = hResource;
  g_pAboutOptions = pOptions;
  return DialogBoxParamW(hResource, MAKEINTRESOURCEW(IDD_ABOUT), hParent, AboutDlgProc, 0);
}

INT_PTR AboutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return AboutDlg_OnInitDialog(hDlg);
    case WM_COMMAND:
      AboutDlg_OnCommand(hDlg, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL AboutDlg_OnInitDialog(HWND hDlg) {
  SetDlgItemTextW(hDlg, IDC_ABOUT_LINK, LoadResString(g_hAboutResource, IDS_ABOUT_TEXT));
  return TRUE;
}

void AboutDlg_OnCommand(HWND hDlg, int id, HWND hCtl, UINT codeNotify) {
  switch (id) {
    case IDOK:
    case IDCANCEL:
      EndDialog(hDlg, id);
      return;
    case IDC_ABOUT_LINK:
      // Only the link's own click: other notifications of the control (focus, double-click) or
      // a command that merely carries its id open nothing.
      if (codeNotify != STN_CLICKED || hCtl != GetDlgItem(hDlg, IDC_ABOUT_LINK)) return;
      if (g_pAboutOptions != nullptr) {
        OpenWebLink(g_pAboutOptions->GetLinkGeneral(), g_pAboutOptions->GetLinkSourceID(),
                    kAboutLinkId);
      }
      return;
    default:
      return;
  }
}
