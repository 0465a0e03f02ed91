// Property tags that a mail client sets when it stores a received Internet message, beyond the
// ones the rest of the MAPI stand-in names in MapiDefs.h.
#pragma once

#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {

inline constexpr ULONG PR_IMPORTANCE = 0x00170003;
inline constexpr ULONG PR_PRIORITY = 0x00260003;
inline constexpr ULONG PR_SUBJECT_PREFIX_W = 0x003D001F;
inline constexpr ULONG PR_SENT_REPRESENTING_NAME_W = 0x0042001F;
inline constexpr ULONG PR_SENT_REPRESENTING_ADDRTYPE_W = 0x0064001F;
inline constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS_W = 0x0065001F;
inline constexpr ULONG PR_TRANSPORT_MESSAGE_HEADERS_W = 0x007D001F;
inline constexpr ULONG PR_SENDER_ADDRTYPE_W = 0x0C1E001F;
inline constexpr ULONG PR_NORMALIZED_SUBJECT_W = 0x0E1D001F;
inline constexpr ULONG PR_ATTACH_SIZE = 0x0E200003;
inline constexpr ULONG PR_INTERNET_MESSAGE_ID_W = 0x1035001F;
inline constexpr ULONG PR_INTERNET_REFERENCES_W = 0x1039001F;
inline constexpr ULONG PR_IN_REPLY_TO_ID_W = 0x1042001F;
inline constexpr ULONG PR_ATTACH_EXTENSION_W = 0x3703001F;
inline constexpr ULONG PR_ATTACH_CONTENT_ID_W = 0x3712001F;
inline constexpr ULONG PR_ATTACH_FLAGS = 0x37140003;
inline constexpr ULONG PR_SMTP_ADDRESS_W = 0x39FE001F;
inline constexpr ULONG PR_SENDER_SMTP_ADDRESS_W = 0x5D01001F;
inline constexpr ULONG PR_SENT_REPRESENTING_SMTP_ADDRESS_W = 0x5D02001F;
inline constexpr ULONG PR_ATTACHMENT_HIDDEN = 0x7FFE000B;
// The same for every copy of one message: the import keeps its digest of the message here.
inline constexpr ULONG PR_SEARCH_KEY = 0x300B0102;

// PR_IMPORTANCE and PR_PRIORITY values.
inline constexpr LONG IMPORTANCE_LOW = 0;
inline constexpr LONG IMPORTANCE_NORMAL = 1;
inline constexpr LONG IMPORTANCE_HIGH = 2;
inline constexpr LONG PRIO_NONURGENT = -1;
inline constexpr LONG PRIO_NORMAL = 0;
inline constexpr LONG PRIO_URGENT = 1;

// PR_ATTACH_FLAGS: the attachment is referenced from the HTML body (an inline image).
inline constexpr ULONG ATT_MHTML_REF = 0x00000004u;

}  // namespace platform::mapi
