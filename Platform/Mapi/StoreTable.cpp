#include "Platform/Mapi/StoreTable.h"

#include "Platform/Mapi/MapiFaults.h"

namespace platform::mapi {

HRESULT StoreTable::QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) {
  // An armed fault answers a valid call without moving the cursor.
  if (rows && rowCount >= 0) {
    if (auto fault = MapiFaults::Take(m_faultPoint)) {
      *rows = nullptr;
      return *fault;
    }
  }
  return RowTable::QueryRows(rowCount, flags, rows);
}

}  // namespace platform::mapi
