/*
 * Filters a store's notification batches down to created and moved messages and hands these to the
 * add-in object, holding one lock for the whole batch, so Detach takes effect between batches.
 */
#include "TamberAddIn/CFolderItemsSink.h"

#include "Platform/Logging/BWLog.h"
#include "TamberAddIn/Connect.h"

CFolderItemsSink::CFolderItemsSink(const SBinary& storeEntryID, CConnect* pConnect)
    : m_storeEntryBytes(storeEntryID.lpb, storeEntryID.lpb + storeEntryID.cb),
      m_pConnect(pConnect) {
  // Points into the vector's buffer, so m_storeEntryBytes must not be resized afterwards.
  m_storeEntryID.cb = static_cast<ULONG>(m_storeEntryBytes.size());
  m_storeEntryID.lpb = m_storeEntryBytes.data();
}

ULONG CFolderItemsSink::OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) {
  LOGGER::CBWFuncLog log(u"CFolderItemsSink::OnNotify");
  if (cNotif == 0 || lpNotifications == nullptr) return 0;
  // Not recursive: OnMessageMoved must not call Detach on this sink, or the thread deadlocks.
  std::lock_guard lock(m_ownerMutex);
  for (ULONG i = 0; i < cNotif && m_pConnect; ++i) {
    const NOTIFICATION& notification = lpNotifications[i];
    if (notification.ulEventType != fnevObjectCreated &&
        notification.ulEventType != fnevObjectMoved)
      continue;
    if (notification.info.obj.ulObjType != MAPI_MESSAGE) continue;
    m_pConnect->OnMessageMoved(m_storeEntryID, &notification.info.obj);
  }
  return 0;
}

void CFolderItemsSink::Detach() {
  std::lock_guard lock(m_ownerMutex);
  m_pConnect = nullptr;
}
