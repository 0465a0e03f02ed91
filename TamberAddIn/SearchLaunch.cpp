// Search launching, the search box and the CBT hook that finds it. Everything here runs on the
// mail client's user-interface thread: the hook is a thread hook there, the hidden window and the
// subclassed box live there.
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"
#include "TamberAddIn/SearchRequestFile.h"
#include "TamberAddIn/SystemPrograms.h"

LRESULT CbtHookProc(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT SearchEditWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

namespace {

constexpr char16_t kRichEditClass[] = u"RichEdit20W";
constexpr UINT IDS_SEARCH_NOT_STARTED = 198;

// The hook and the window it reports to, kept here as well: the hook may still be called while
// the add-in object is being torn down, and must then not reach into it.
HHOOK g_hCbtHook = nullptr;
HWND g_hWndReportTo = nullptr;
// The one window subclassed as the search box and its previous procedure (also in
// m_pfnSearchBoxProc), kept here for the same reason.
HWND g_hSearchBoxWnd = nullptr;
WNDPROC g_pfnSearchBoxPrevious = nullptr;

// The hook and the subclassing go with the library at the latest: a procedure left behind in an
// unloaded library would be called by the next window the client creates or destroys.
struct CbtHookRemover {
  ~CbtHookRemover() {
    if (g_hCbtHook != nullptr) UnhookWindowsHookEx(g_hCbtHook);
    g_hCbtHook = nullptr;
    if (g_hSearchBoxWnd != nullptr && IsWindow(g_hSearchBoxWnd))
      SetWindowLongPtrW(g_hSearchBoxWnd, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(g_pfnSearchBoxPrevious));
    g_hSearchBoxWnd = nullptr;
  }
} g_cbtHookRemover;

// Copies the box window's text into the toolbar control's Text.
void CopyTextToSearchBox(HWND hWnd) {
  if (g_pConnect == nullptr || !g_pConnect->m_spSearchBox) return;
  auto length = static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  auto got = static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                           reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(std::max(got, 0)));
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  HRESULT hr = g_pConnect->m_spSearchBox->put_Text(value);
  SysFreeString(value);
  Office::CheckResult(hr);
}

LRESULT CallPreviousProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (g_pfnSearchBoxPrevious == nullptr) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
  return CallWindowProcW(g_pfnSearchBoxPrevious, hWnd, uMsg, wParam, lParam);
}

}  // namespace

void InstallCbtHook() {
  if (g_pConnect == nullptr || g_pConnect->m_hCbtHook != nullptr) return;
  g_hWndReportTo = g_pConnect->m_hWndHidden;
  g_pConnect->m_hCbtHook = SetWindowsHookExW(WH_CBT, CbtHookProc, nullptr, GetCurrentThreadId());
  g_hCbtHook = g_pConnect->m_hCbtHook;
}

LRESULT CbtHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode != HCBT_CREATEWND) return CallNextHookEx(g_hCbtHook, nCode, wParam, lParam);
  auto* pCreate = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
  auto hWnd = reinterpret_cast<HWND>(wParam);
  std::u16string className;
  const char16_t* pszClass =
      pCreate != nullptr && pCreate->lpcs != nullptr ? pCreate->lpcs->lpszClass : nullptr;
  if (pszClass == nullptr || reinterpret_cast<ULONG_PTR>(pszClass) < 0x10000) {
    char16_t szClass[1024] = {};
    if (GetClassNameW(hWnd, szClass, 1023) == 0)
      return CallNextHookEx(g_hCbtHook, nCode, wParam, lParam);
    className = szClass;
  } else {
    className = pszClass;
  }
  if (className != kRichEditClass) return CallNextHookEx(g_hCbtHook, nCode, wParam, lParam);
  LRESULT lResult = CallNextHookEx(g_hCbtHook, nCode, wParam, lParam);
  PostMessageW(g_hWndReportTo, WM_NEW_RICHEDIT20W, wParam, 0);
  return lResult;
}

LRESULT CWinHidden::OnNewRICHEDIT20W(UINT, WPARAM wParam, LPARAM, BOOL&) {
  LOGGER::CBWFuncLog log(u"CWinHidden::OnNewRICHEDIT20W");
  auto hWnd = reinterpret_cast<HWND>(wParam);
  RECT rect{};
  if (!GetWindowRect(hWnd, &rect)) return 1;
  if (m_pConnectCtrl == nullptr || !m_pConnectCtrl->m_spSearchBox) return 1;
  // Only a window inside the explorer can be the toolbar's box (an editor's rich-edit window in
  // another top-level window is not), and only one window is ever subclassed: a second slot does
  // not exist, and subclassing the box twice would make it call itself.
  HWND hExplorer = m_pConnectCtrl->m_hWndOutlook;
  if (hExplorer == nullptr || !IsChild(hExplorer, hWnd)) return 1;
  if (g_hSearchBoxWnd != nullptr && IsWindow(g_hSearchBoxWnd)) return 1;
  try {
    auto& box = m_pConnectCtrl->m_spSearchBox;
    int x = box->GetLeft() + box->GetWidth() / 2;
    int y = box->GetTop() + box->GetHeight() / 2;
    if (rect.left < x && x < rect.right && rect.top < y && y < rect.bottom) {
      m_pConnectCtrl->m_pfnSearchBoxProc =
          reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
      g_pfnSearchBoxPrevious = m_pConnectCtrl->m_pfnSearchBoxProc;
      SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SearchEditWndProc));
      g_hSearchBoxWnd = hWnd;
    }
  } catch (...) {
    BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
  }
  return 1;
}

LRESULT SearchEditWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  bool enter = uMsg == WM_KEYDOWN && wParam == VK_RETURN;
  if (uMsg != WM_KILLFOCUS && !enter) return CallPreviousProc(hWnd, uMsg, wParam, lParam);
  try {
    CopyTextToSearchBox(hWnd);
    LRESULT lResult = CallPreviousProc(hWnd, uMsg, wParam, lParam);
    if (enter && g_pConnect != nullptr) {
      g_pConnect->StartSearch(FALSE);
      if (g_pConnect->m_spSearchBox) g_pConnect->m_spSearchBox->SetFocus();
    }
    return lResult;
  } catch (...) {
    LOGGER::CBWFuncLog log(u"SearchEditWndProc");
    BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
    return CallPreviousProc(hWnd, uMsg, wParam, lParam);
  }
}

void CConnect::OnClickSearch(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickSearch");
  StartSearch(FALSE);
}

void CConnect::OnClickTimeline(IDispatch*, VARIANT_BOOL*) {
  LOGGER::CBWFuncLog log(u"CConnect::OnClickTimeline");
  StartSearch(TRUE);
}

void CConnect::StartSearch(BOOL bTimeline) {
  LOGGER::CBWFuncLog log(u"CConnect::StartSearch");
  if (!bTimeline && m_spSearchBox) {
    std::u16string query = SearchQueryText(m_spSearchBox->GetText());
    if (!query.empty() && !WriteSearchRequestFile(m_strAppDataFolder, query))
      BWLOG_CONDITION(log, u"Search.xml not written", LOGGER::SEVERITY_RECOVERABLE);
  }
  INT_PTR nResult = StartSystemProgram(m_hWndOutlook, TrayProgramPath(m_strModulePath),
                                       bTimeline ? u"-timeline" : u"-search", SW_SHOWNORMAL);
  if (nResult <= 32) {
    BWLOG_CONDITION(log, u"ShellExecute( TamberSearchforArchive.exe ) failed",
                    LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"returned=%d", static_cast<int>(nResult));
    ShowResMessageBox(m_hWndOutlook, m_hResourceModule, IDS_SEARCH_NOT_STARTED, MB_OK);
  }
}
