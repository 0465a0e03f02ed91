// The message-store advise sinks and the deletion tracking of moved messages.
#include "TamberAddIn/Connect.h"

// built with the store sinks: no sink until then
void CConnect::StartSinkMessageStores() {}
// built with the store sinks
void CConnect::StopSinkMessageStores() {}
// built with the store sinks
void CConnect::SetMessageAsDeleted(IMessage*) {}
// built with the store sinks
void CConnect::OnMessageMoved(const SBinary&, const OBJECT_NOTIFICATION*) {}
