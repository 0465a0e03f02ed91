// The body of an Internet message (its MIME tree) mapped as a mail client stores it: the first
// text/plain part that is not an attachment becomes PR_BODY_W, the first such text/html part
// PR_HTML with PR_INTERNET_CPID, every other leaf an attachment (inline ones of a
// multipart/related flagged as referenced from the HTML), message/rfc822 parts embedded messages
// (up to kMaxEmbeddedMessageDepth).
// S/MIME content sets the message class. Damaged content maps to what could be read: a multipart
// whose boundary never comes keeps its text as the plain body.
#pragma once

#include <gmime/gmime.h>

#include <string>

#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

// How many messages may be embedded one in another. The store's message files nest at most 64
// storages, two for each embedded message (its attachment and the message itself), with room
// for the innermost one's own attachments: a message/rfc822 part deeper than this is kept as an
// attachment whose data are the message's bytes (named after its subject, ".eml"), so that
// nothing is stored that could not be read back.
inline constexpr int kMaxEmbeddedMessageDepth = 30;

// Adds the body properties and the attachments of `body` to `data`. Returns the message class
// the content calls for ("IPM.Note", "IPM.Note.SMIME", "IPM.Note.SMIME.MultipartSigned").
// `embeddedDepth` is the number of messages that enclose the one `body` belongs to (0 at the top).
std::u16string MapMimeContent(GMimeObject* body, MessageData& data, int embeddedDepth = 0);

}  // namespace platform::mapi
