// The IMAPIProp part common to the MAPI stand-in objects whose properties sit in a PropertyMap:
// property reads and writes, named-property ids, and values opened as streams (and their lengths,
// StreamLengthQuery). The derived object says where its map and names are and what SaveChanges,
// CopyTo and objects mean for it.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MessageCodePage.h"
#include "Platform/Mapi/PropertyAccess.h"
#include "Platform/Mapi/StreamLengthQuery.h"
#include "Platform/Ole/MemoryStream.h"

namespace platform::mapi {

template <class Interface>
class PropObject : public ComObject<Interface>, public StreamLengthQuery {
 public:
  HRESULT GetLastError(HRESULT, ULONG, LPMAPIERROR* error) override {
    if (error) *error = nullptr;
    return S_OK;
  }
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    return GetPropsOf(Props(), tags, flags, count, values);
  }
  HRESULT GetPropList(ULONG, LPSPropTagArray* tags) override {
    return GetPropListOf(Props(), tags);
  }
  HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override {
    if (!m_writable) return MAPI_E_NO_ACCESS;
    return SetPropsOn(Props(), count, values, problems, InheritedCodePage());
  }
  HRESULT DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) override {
    if (!m_writable) return MAPI_E_NO_ACCESS;
    return DeletePropsOn(Props(), tags, problems, InheritedCodePage());
  }
  HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID set, ULONG flags, ULONG* count,
                          LPMAPINAMEID** names) override {
    return GetNamesFromIDsIn(*m_names, tags, set, flags, count, names);
  }
  HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                          LPSPropTagArray* tags) override {
    return GetIDsFromNamesIn(*m_names, count, names, flags, tags);
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                    LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }

  // A binary or string property as a stream over a copy of its value. With MAPI_MODIFY the
  // stream's Commit writes the value back; with MAPI_CREATE the value starts empty.
  HRESULT OpenPropertyStream(ULONG tag, ULONG flags, LPUNKNOWN* object) {
    ULONG type = PROP_TYPE(tag);
    if (!IsStreamType(type)) return MAPI_E_NO_SUPPORT;
    bool modify = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
    if (modify && !m_writable) return MAPI_E_NO_ACCESS;
    auto bytes = std::make_shared<ole::StreamBytes>();
    auto found = Props().find(PROP_ID(tag));
    if (!(flags & MAPI_CREATE)) {
      if (found == Props().end()) return MAPI_E_NOT_FOUND;
      auto value = ConvertValue(found->second, type);
      if (!value) return MAPI_E_NOT_FOUND;
      *bytes = value->bytes;
    }
    auto stream = MakeCom<ole::MemoryStream>(bytes, std::u16string(), modify);
    if (modify) {
      // The stream may outlive this object's other references; it holds one of its own.
      ComPtr<PropObject> self = ComPtr<PropObject>::Share(this);
      stream->SetCommitHandler([self, tag](const ole::StreamBytes& data) {
        PropertyValue written{tag, data, {}};
        written.codePage = CodePageOf(self->Props(), self->InheritedCodePage());
        self->Props()[PROP_ID(tag)] = std::move(written);
        return S_OK;
      });
    }
    *object = static_cast<IStream*>(stream.Detach());
    return S_OK;
  }

  // What OpenPropertyStream's stream for reading holds, without the copies it makes.
  std::optional<std::size_t> PropertyStreamLength(ULONG tag) override {
    const ULONG type = PROP_TYPE(tag);
    if (!IsStreamType(type)) return std::nullopt;
    auto found = Props().find(PROP_ID(tag));
    if (found == Props().end()) return std::nullopt;
    if (PROP_TYPE(found->second.tag) == type) return found->second.bytes.size();
    auto value = ConvertValue(found->second, type);
    if (!value) return std::nullopt;
    return value->bytes.size();
  }

 protected:
  static bool IsStreamType(ULONG type) {
    return type == PT_BINARY || type == PT_UNICODE || type == PT_STRING8;
  }

  PropObject(std::shared_ptr<NamedPropertyMap> names, bool writable)
      : m_names(std::move(names)), m_writable(writable) {}
  virtual PropertyMap& Props() = 0;
  // The code page of the parent object's 8-bit strings, 0 for an object without a parent.
  virtual UINT InheritedCodePage() { return 0; }

  std::shared_ptr<NamedPropertyMap> m_names;
  bool m_writable;
};

}  // namespace platform::mapi
