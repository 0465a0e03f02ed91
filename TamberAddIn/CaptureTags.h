// Property tags that message capture reads, the fixed-size tag lists it hands to MAPI calls, the
// owner of values MAPI allocates, and the log lines of an exception that ends a message's
// capture. Kept in their own namespace so that they never clash with the platform's names for
// the same published tags.
#pragma once

#include <array>
#include <memory>

#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Mapi/MapiInterfaces.h"
#include "TamberAddIn/MailInfo.h"

namespace capture_tags {

inline constexpr ULONG PR_IMPORTANCE = 0x00170003;
inline constexpr ULONG PR_SENT_REPRESENTING_NAME_W = 0x0042001F;
inline constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS_W = 0x0065001F;
inline constexpr ULONG PR_SEARCH_KEY = 0x300B0102;

// Importance values of PR_IMPORTANCE.
inline constexpr LONG IMPORTANCE_LOW = 0;
inline constexpr LONG IMPORTANCE_HIGH = 2;

// An SPropTagArray of N tags, laid out as MAPI expects.
template <ULONG N>
struct TagList {
  ULONG cValues = N;
  std::array<ULONG, N> aulPropTag;

  explicit TagList(const std::array<ULONG, N>& tags) : aulPropTag(tags) {}
  LPSPropTagArray get() { return reinterpret_cast<LPSPropTagArray>(this); }
};

struct MapiBufferFree {
  void operator()(void* buffer) const { MAPIFreeBuffer(buffer); }
};
using PropValues = std::unique_ptr<SPropValue, MapiBufferFree>;

// Whether the message carries a body other than the plain text (compressed RTF or HTML), from
// which a reader can rebuild the plain text.
inline bool HasRichBody(IMessage* pMessage) {
  LPSPropTagArray tags = nullptr;
  if (FAILED(pMessage->GetPropList(MAPI_UNICODE, &tags)) || !tags) return false;
  bool found = false;
  for (ULONG i = 0; i < tags->cValues && !found; ++i) {
    const ULONG id = PROP_ID(tags->aulPropTag[i]);
    found = id == PROP_ID(PR_RTF_COMPRESSED) || id == PROP_ID(PR_HTML);
  }
  MAPIFreeBuffer(tags);
  return found;
}

// Logs an exception that ended the reading or capture of one message; TAMBER_ERROR_EXCEPTION.
inline int LogComError(LOGGER::CBWFuncLog& log, const _com_error& err) {
  BWLOG_CONDITION(log, u"catch( _com_error & err )", LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"hResError: 0x%08lx", static_cast<ULONG>(err.Error()));
  log.LogFormat(u"ErrorMsg = %s", err.ErrorMessage());
  log.LogFormat(u"ErrorDesc = %s", err.Description().c_str());
  log.LogReturnHResult(E_FAIL);
  return TAMBER_ERROR_EXCEPTION;
}
inline int LogOtherException(LOGGER::CBWFuncLog& log) {
  BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
  log.LogReturn(TAMBER_ERROR_EXCEPTION);
  return TAMBER_ERROR_EXCEPTION;
}

}  // namespace capture_tags
