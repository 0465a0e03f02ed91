// The IMAPIProp part common to the folder-based store's objects (the store, its folders and its
// messages): reads from the object's current properties, writes through the store with the
// computed properties dropped, named-property ids in the store's ids under its lock, and the
// GetProps and GetIDsFromNames fault points (MapiFaults.h). The derived object says what its
// properties are, how a change reaches the store and which ids it computes. `Base` is the
// implementation this adds to: a bare COM object, or the message on storage for messages.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/PropertyAccess.h"

namespace platform::mapi {

template <class Interface, class Base = ComObject<Interface>>
class StorePropObject : public Base {
  static_assert(std::is_base_of_v<Interface, Base>);

 public:
  HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* error) override {
    if (error) *error = nullptr;
    return S_OK;
  }
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    HRESULT hr = GetPropsOf(CurrentProps(tags), tags, flags, count, values);
    if (SUCCEEDED(hr) && *count > 0 && MapiFaults::Take(FaultPoint::GetProps)) {
      SPropValue& last = (*values)[*count - 1];
      last.ulPropTag = CHANGE_PROP_TYPE(last.ulPropTag, PT_ERROR);
      last.Value.err = MAPI_E_NOT_FOUND;
      hr = MAPI_W_ERRORS_RETURNED;
    }
    return hr;
  }
  HRESULT GetPropList(ULONG, LPSPropTagArray* tags) override {
    return GetPropListOf(CurrentProps(nullptr), tags);
  }
  HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override {
    if (problems) *problems = nullptr;
    if (!m_modifiable) return MAPI_E_NO_ACCESS;
    HRESULT result = S_OK;
    HRESULT hr = UpdateProps([&](PropertyMap& props) {
      result = SetPropsOn(props, count, values, problems);
      std::erase_if(props, [this](const auto& entry) { return IsComputed(entry.first); });
    });
    return FAILED(hr) ? hr : result;
  }
  HRESULT DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) override {
    if (problems) *problems = nullptr;
    if (!m_modifiable) return MAPI_E_NO_ACCESS;
    HRESULT result = S_OK;
    HRESULT hr =
        UpdateProps([&](PropertyMap& props) { result = DeletePropsOn(props, tags, problems); });
    return FAILED(hr) ? hr : result;
  }
  // Copying is offered by messages only (they override CopyTo).
  HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                 LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                    LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID propertySet, ULONG flags, ULONG* count,
                          LPMAPINAMEID** names) override {
    return m_store->WithNames([&](NamedPropertyMap& map) {
      return GetNamesFromIDsIn(map, tags, propertySet, flags, count, names);
    });
  }
  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                          LPSPropTagArray* tags) override {
    HRESULT hr = m_store->WithNames(
        [&](NamedPropertyMap& map) { return GetIDsFromNamesIn(map, count, names, flags, tags); });
    if (SUCCEEDED(hr) && tags && *tags && (*tags)->cValues > 0 &&
        MapiFaults::Take(FaultPoint::GetIDsFromNames)) {
      ULONG& last = (*tags)->aulPropTag[(*tags)->cValues - 1];
      last = CHANGE_PROP_TYPE(last, PT_ERROR);
      hr = MAPI_W_ERRORS_RETURNED;
    }
    return hr;
  }

  const std::shared_ptr<MailStore>& Store() const { return m_store; }

 protected:
  // `baseArgs` construct the Base.
  template <class... BaseArgs>
  StorePropObject(std::shared_ptr<MailStore> store, bool writable, BaseArgs&&... baseArgs)
      : Base(std::forward<BaseArgs>(baseArgs)...),
        m_store(std::move(store)),
        m_modifiable(writable) {}

  // The properties as GetProps shows them; `tags` are the ones asked for (null: every one), and
  // those not asked for may be left out.
  virtual PropertyMap CurrentProps(LPSPropTagArray tags) = 0;
  // Applies `change` to the properties the object keeps.
  virtual HRESULT UpdateProps(const std::function<void(PropertyMap&)>& change) = 0;
  // True for the ids the object computes: they are never kept, so SetProps drops them.
  virtual bool IsComputed(ULONG id) const = 0;

  std::shared_ptr<MailStore> m_store;
  bool m_modifiable;
};

}  // namespace platform::mapi
