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
// How WriteMessage takes a message it leaves as it is.
struct MessageWriting {
  // The named ids as the storage gets them (an id without an entry is left out, as a name the
  // storage's map cannot take); null: every id as the message has it.
  const std::map<ULONG, ULONG>* namedIds = nullptr;
  // The streams read the values' bytes where they are instead of copies (LendWholeStream, for
  // this stand-in's own storages): the storage must be written out, and let go, before the message
  // changes or goes.
  bool lendValues = false;
};

// Replaces the message elements of `storage` with `message` (other elements are left alone).
HRESULT WriteMessage(IStorage* storage, MessageLevel level, const MessageData& message,
                     const MessageWriting& how = {});
// The same, letting go of `message` (left empty): the values' bytes move into the streams of this
// stand-in's own storages instead of being copied.
HRESULT WriteMessage(IStorage* storage, MessageLevel level, MessageData&& message);

}  // namespace platform::mapi
