// CopyTo of MAPI objects, through their interfaces only, so a message on storage copies into a
// folder-based store's message and back. Properties are excluded by property id (the type of an
// excluded tag does not matter, as in MAPI); named properties are mapped to the target's ids by
// name; PR_MESSAGE_RECIPIENTS and PR_MESSAGE_ATTACHMENTS among the exclusions leave out the
// recipients and the attachments. Embedded messages are copied whole. A string whose stream holds
// more than its value (text after a NUL, where a value ends) is copied through the streams, so a
// copy keeps every byte of it.
#pragma once

#include "Platform/Mapi/MapiInterfaces.h"

namespace platform::mapi {

HRESULT CopyPropsBetween(IMAPIProp* source, LPSPropTagArray excluded, IMAPIProp* target);
HRESULT CopyMessageTo(IMessage* source, LPSPropTagArray excluded, IMessage* target);

}  // namespace platform::mapi
