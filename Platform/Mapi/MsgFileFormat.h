// The Outlook message-file layout ([MS-OXMSG]) of a message's content on a storage: the property
// stream "__properties_version1.0" with its fixed-size entries, variable-size values in
// "__substg1.0_TTTTTTTT" streams (multi-valued ones with a length stream and one stream per item),
// recipients in "__recip_version1.0_#XXXXXXXX" and attachments in "__attach_version1.0_#XXXXXXXX"
// storages, embedded messages in an attachment's "__substg1.0_3701000D" storage. Every count and
// size read from the file is checked against the stream that holds it. Object storages of OLE
// attachments (ATTACH_OLE) are not kept.
#pragma once

#include "Platform/Com/Storage.h"
#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

enum class MessageLevel { TopLevel, Embedded };

// Fills `message` from `storage`, every value marked with its object's code page
// (MessageCodePage.h). MAPI_E_CORRUPT_DATA when a size or count contradicts the file; `message` is
// then partly filled and must not be used.
HRESULT ReadMessage(IStorage* storage, MessageLevel level, MessageData& message);
// Replaces the message elements of `storage` with `message` (other elements are left alone).
HRESULT WriteMessage(IStorage* storage, MessageLevel level, const MessageData& message);
// The same, letting go of `message` (left empty): the values' bytes move into the streams of this
// stand-in's own storages instead of being copied.
HRESULT WriteMessage(IStorage* storage, MessageLevel level, MessageData&& message);

}  // namespace platform::mapi
