// Stands in for MAPI's message-on-storage entry points (imessage.h): OpenIMsgSession,
// CloseIMsgSession and OpenIMsgOnIStg. The session only groups messages; closing it does not
// invalidate messages still open. Support objects and release callbacks are accepted and unused;
// the allocator arguments are ignored (the stand-in always allocates with MAPIAllocateBuffer).
#pragma once

#include "Platform/Com/Storage.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiInterfaces.h"

struct MSGSESS;
using LPMSGSESS = MSGSESS*;
struct IMAPISupport;
using LPMAPISUP = IMAPISupport*;
using MSGCALLRELEASE = void(ULONG callerData, LPMESSAGE message);

HRESULT OpenIMsgSession(LPMALLOC malloc, ULONG flags, LPMSGSESS* session);
void CloseIMsgSession(LPMSGSESS session);
// A message over `storage` (an existing message file, or an empty storage for a new message).
// The message keeps a reference to the storage; SaveChanges writes into it and commits it.
// MAPI_E_CORRUPT_DATA (or the storage's error) for a damaged message file.
HRESULT OpenIMsgOnIStg(LPMSGSESS session, LPALLOCATEBUFFER allocateBuffer,
                       LPALLOCATEMORE allocateMore, LPFREEBUFFER freeBuffer, LPMALLOC malloc,
                       LPVOID mapiSupport, LPSTORAGE storage, MSGCALLRELEASE* release,
                       ULONG callerData, ULONG flags, LPMESSAGE* message);
