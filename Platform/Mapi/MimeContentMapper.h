// The body of an Internet message (its MIME tree) mapped as a mail client stores it: the first
// text/plain part that is not an attachment becomes PR_BODY_W, the first such text/html part
// PR_HTML with PR_INTERNET_CPID, every other leaf an attachment (inline ones of a
// multipart/related flagged as referenced from the HTML), message/rfc822 parts embedded messages.
// S/MIME content sets the message class. Damaged content maps to what could be read: a multipart
// whose boundary never comes keeps its text as the plain body.
#pragma once

#include <gmime/gmime.h>

#include <string>

#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

// Adds the body properties and the attachments of `body` to `data`. Returns the message class
// the content calls for ("IPM.Note", "IPM.Note.SMIME", "IPM.Note.SMIME.MultipartSigned").
std::u16string MapMimeContent(GMimeObject* body, MessageData& data);

}  // namespace platform::mapi
