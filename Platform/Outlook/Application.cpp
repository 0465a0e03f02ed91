/*
 * Builds the application object completely before handing it over, so a failed logon leaves the
 * caller's pointer as it was.
 */
#include "Platform/Outlook/Application.h"

#include "Platform/Com/ComError.h"
#include "Platform/Win32/CaseMapping.h"

namespace platform::outlook {
using namespace platform::mapi;

HRESULT Application::Start(const std::filesystem::path& profile, ComPtr<Application>& application) {
  ComPtr<IMAPISession> session;
  HRESULT hr = MapiSession::Logon(profile, session.Out());
  if (FAILED(hr)) return hr;
  ComPtr<Application> created(new Application());
  created->m_explorer = MakeCom<Explorer>();
  // The namespace gets the same m_log that Actions() reads, so item calls recorded below it show
  // up there. Detach hands over the session reference that Logon gave out.
  created->m_namespace = MakeCom<NameSpace>(
      ComPtr<MapiSession>(static_cast<MapiSession*>(session.Detach())), created->m_log);
  application = std::move(created);
  return S_OK;
}

ComPtr<Explorer> Application::ActiveExplorer() const {
  if (m_explorer->IsClosed()) return {};
  return m_explorer;
}

ComPtr<NameSpace> Application::GetNamespace(std::u16string_view type) const {
  // Folds a copy to upper case, so "mapi" matches; an empty type throws like any other name.
  std::u16string upper(type);
  for (auto& c : upper) c = ToUpper16(c);
  if (upper != u"MAPI") throw _com_error(E_INVALIDARG, u"Only the \"MAPI\" namespace exists.");
  return m_namespace;
}

}  // namespace platform::outlook
