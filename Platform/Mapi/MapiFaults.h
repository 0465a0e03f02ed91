// Fault injection for the folder-based store, so tests can show how callers cope with the
// answers a real store gives under load or damage: MAPI_E_BUSY from a table's QueryRows,
// MAPI_W_ERRORS_RETURNED from GetIDsFromNames and GetProps, and failures of OpenEntry,
// OpenMsgStore and SaveChanges, and of the object model's HTMLBody read; and one message whose
// SaveChanges keeps failing, as a message file made immutable. Process-wide and thread-safe;
// nothing is armed by default.
#pragma once

#include <optional>

#include "Platform/Com/Guid.h"
#include "Platform/Com/HResult.h"

namespace platform::mapi {

enum class FaultPoint {
  TableQueryRows,   // QueryRows answers the armed result (MAPI_E_BUSY) without moving
  AttachmentTableQueryRows,  // the same for a message's attachment table
  GetIDsFromNames,  // the last name stays unmapped (PT_ERROR) and the call warns
  GetProps,         // the last requested value comes back as an error and the call warns
  OpenEntry,        // OpenEntry on a session, store or folder fails
  OpenMsgStore,     // OpenMsgStore fails
  SaveChanges,      // SaveChanges fails and the file is left as it was
  HtmlBody,         // a mail item's get_HTMLBody fails with the armed result
  Count
};

class MapiFaults {
 public:
  // The next `times` calls at `point` take `result` (for the warning points the result is
  // MAPI_W_ERRORS_RETURNED whatever is given).
  static void Arm(FaultPoint point, HRESULT result, int times = 1);
  // The armed result for this call, consuming one; nullopt when nothing is armed.
  static std::optional<HRESULT> Take(FaultPoint point);
  // Every SaveChanges of `message` takes `result` until Reset, whatever else is armed.
  static void RefuseSaves(const GUID& message, HRESULT result);
  // The result refused saves of `message` take; nullopt when its saves are not refused.
  static std::optional<HRESULT> SaveRefusal(const GUID& message);
  static void Reset();
};

}  // namespace platform::mapi
