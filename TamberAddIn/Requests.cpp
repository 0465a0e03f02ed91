// The request pipe: its listening thread and the dispatch of the requests it delivers.
#include "TamberAddIn/Connect.h"

// built with the request pipe: the text is freed, nothing is done
void CConnect::OnOutlookRequest(char16_t* pszRequest) { delete[] pszRequest; }
// built with the request pipe
DWORD ListeningThread(LPVOID) { return 0; }
// built with the request pipe: the text is freed, nothing is done
LRESULT CWinHidden::OnOutlookRequest(UINT, WPARAM wParam, LPARAM, BOOL&) {
  delete[] reinterpret_cast<char16_t*>(wParam);
  return 0;
}
