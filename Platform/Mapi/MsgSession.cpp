// The session is a token; messages live by their own references.
#include "Platform/Mapi/MsgSession.h"

#include "Platform/Mapi/MessageOnStorage.h"

struct MSGSESS {
  ULONG flags;
};

HRESULT OpenIMsgSession(LPMALLOC, ULONG flags, LPMSGSESS* session) {
  if (!session) return MAPI_E_INVALID_PARAMETER;
  *session = new MSGSESS{flags};
  return S_OK;
}

void CloseIMsgSession(LPMSGSESS session) { delete session; }

HRESULT OpenIMsgOnIStg(LPMSGSESS, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, LPMALLOC, LPVOID,
                       LPSTORAGE storage, MSGCALLRELEASE*, ULONG, ULONG, LPMESSAGE* message) {
  if (!storage || !message) return MAPI_E_INVALID_PARAMETER;
  STATSTG stat{};
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
  HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  // The low two bits hold the access mode, apart from the sharing flags: STGM_READWRITE |
  // STGM_SHARE_EXCLUSIVE is 0x12, which masks to 2 and so counts as writable.
  bool writable = (stat.grfMode & 3) != STGM_READ;
  return platform::mapi::MessageOnStorage::Open(storage, writable, message);
}
