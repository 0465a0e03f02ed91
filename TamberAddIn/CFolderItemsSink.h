// The advise sink of one message store: it passes every message created in or moved within the
// store to CConnect::OnMessageMoved. It keeps a copy of the store's entry id and a plain pointer
// to the add-in object, which Detach clears; a notification that arrives after Detach (the store
// may still be delivering one when the sink is unadvised) is dropped. Detach waits for a call to
// the owner that is in progress, so the owner may go once Detach has returned.
// Threads: OnNotify runs on the store's notification thread, Detach on any other.
#pragma once

#include <mutex>
#include <vector>

#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

class CConnect;

inline constexpr ULONG kFolderItemsEventMask = fnevObjectCreated | fnevObjectMoved;

class CFolderItemsSink final : public platform::ComObject<IMAPIAdviseSink> {
 public:
  CFolderItemsSink(const SBinary& storeEntryID, CConnect* pConnect);

  // For each created or moved message (other events and objects are passed over), in order:
  // the owner's OnMessageMoved with the store's entry id. Always 0.
  ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) override;
  void Detach();
  const SBinary& StoreEntryID() const { return m_storeEntryID; }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMAPIAdviseSink; }

 private:
  std::vector<BYTE> m_storeEntryBytes;
  SBinary m_storeEntryID{};
  std::mutex m_ownerMutex;  // guards m_pConnect; held while the owner is called
  CConnect* m_pConnect;
};
