// The IMAPIProp operations on a property map and a named-property mapping, shared by every object
// that keeps its properties in a PropertyMap (messages and attachments on storage, and later
// the folder-based store's objects).
#pragma once

#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/NamedPropertyMap.h"

namespace platform::mapi {

HRESULT GetPropsOf(const PropertyMap& props, LPSPropTagArray tags, ULONG flags, ULONG* count,
                   LPSPropValue* values);
HRESULT GetPropListOf(const PropertyMap& props, LPSPropTagArray* tags);
// Values of computed or object properties are refused per value (MAPI_E_COMPUTED,
// MAPI_E_INVALID_TYPE) in the problem array; the others are set. Both calls mark every value
// again with the map's code page (MessageCodePage.h; `inheritedCodePage` is the parent's), since
// setting or deleting PR_MESSAGE_CODEPAGE changes what the 8-bit strings mean.
HRESULT SetPropsOn(PropertyMap& props, ULONG count, LPSPropValue values,
                   LPSPropProblemArray* problems, UINT inheritedCodePage = 0);
HRESULT DeletePropsOn(PropertyMap& props, LPSPropTagArray tags, LPSPropProblemArray* problems,
                      UINT inheritedCodePage = 0);
HRESULT GetIDsFromNamesIn(NamedPropertyMap& names, ULONG count, LPMAPINAMEID* requested,
                          ULONG flags, LPSPropTagArray* tags);
HRESULT GetNamesFromIDsIn(const NamedPropertyMap& names, LPSPropTagArray* tags, LPGUID set,
                          ULONG flags, ULONG* count, LPMAPINAMEID** result);

}  // namespace platform::mapi
