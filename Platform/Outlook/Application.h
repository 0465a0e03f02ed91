// Stands in for the mail client's application object (_Application) over a profile of
// folder-based message stores: it logs on to the profile when it starts, and offers the active
// explorer (null once that explorer has closed) and the "MAPI" namespace. The mail client hands
// it to add-ins as IDispatch. Everything it hands out
// records user-facing item calls in one ItemActionLog (Actions). Thread-safe for these calls.
// Not provided: inspectors, other namespaces, creating items, Quit events.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Com/DispatchObject.h"
#include "Platform/Outlook/Explorer.h"
#include "Platform/Outlook/ItemActionLog.h"
#include "Platform/Outlook/NameSpace.h"

namespace platform::outlook {

class Application final : public DispatchObject<IDispatch> {
 public:
  // Logs on to `profile` (Platform/Mapi/MapiSession.h). MAPI_E_LOGON_FAILED when it is no folder.
  static HRESULT Start(const std::filesystem::path& profile, ComPtr<Application>& application);

  ComPtr<Explorer> ActiveExplorer() const;
  // The namespace of `type`; only "MAPI" (any letter case) exists, others throw
  // _com_error(E_INVALIDARG).
  ComPtr<NameSpace> GetNamespace(std::u16string_view type) const;
  std::vector<RecordedAction> Actions() const { return m_log->Actions(); }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID__Application;
  }

 private:
  Application() = default;

  std::shared_ptr<ItemActionLog> m_log = std::make_shared<ItemActionLog>();
  ComPtr<Explorer> m_explorer;
  ComPtr<NameSpace> m_namespace;
};

}  // namespace platform::outlook
