// Which code page a message's 8-bit (PT_STRING8) strings are in, as a message store decides it:
// the object's PR_MESSAGE_CODEPAGE when it names a code page we can convert, else the Windows code
// page of its PR_INTERNET_CPID, else its parent's (a recipient's or attachment's message, an
// embedded message's attachment), else Windows-1252. The answer is carried by every value of the
// object (PropertyValue::codePage), so each conversion of a string uses its object's code page.
#pragma once

#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

// The Windows code page that a client stores the 8-bit text of a message in when the message's
// internet code page is `internetCodePage` (50220, ISO-2022-JP, -> 932); 0 when there is none
// (UTF-8, UTF-16, and internet code pages we have no mapping for).
UINT WindowsCodePageOfInternet(UINT internetCodePage);

// The code page that `props` name themselves (first two steps above); 0 when they name none.
UINT OwnCodePage(const PropertyMap& props);
// OwnCodePage, else `inherited` when not 0, else 1252.
UINT CodePageOf(const PropertyMap& props, UINT inherited);

// Marks every value of `props` with `codePage`.
void StampCodePage(PropertyMap& props, UINT codePage);
// Marks `props` with CodePageOf(props, inherited) and answers that code page.
UINT StampOwnCodePage(PropertyMap& props, UINT inherited);
// Marks the message, its recipients, its attachments and their embedded messages, each with its
// own code page; `inherited` is the parent's (0 for a message on its own).
void StampCodePages(MessageData& message, UINT inherited);

}  // namespace platform::mapi
