// Capture helpers: the message as a compound file or Internet mail, its HTML body as text, the
// search text.
#include "TamberAddIn/Connect.h"

// built with the capture helpers
HRESULT CConnect::SaveToMSG(IMessage*, HGLOBAL&) { return E_NOTIMPL; }
// built with the capture helpers
HRESULT CConnect::SaveToMSG(IMessage*, const char16_t*) { return E_NOTIMPL; }
// built with the capture helpers
HRESULT CConnect::SaveToEML(IMessage*, HGLOBAL&) { return E_NOTIMPL; }
// built with the capture helpers
HRESULT CConnect::SaveToEML(IMessage*, const char16_t*) { return E_NOTIMPL; }
// built with the capture helpers
CString CConnect::ParseHTML(BSTR) { return CString(); }
// built with the capture helpers
HRESULT GetHTMLBody(const platform::ComPtr<platform::outlook::MailItem>&, BSTR* pbstrHTMLBody) {
  if (pbstrHTMLBody) *pbstrHTMLBody = nullptr;
  return E_NOTIMPL;
}
// built with the capture helpers
CString FillMailInfoText(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                         const char16_t*, const char16_t*, const char16_t*) {
  return CString();
}
