// An Internet message (RFC 5322 with MIME, parsed by GMime) mapped into the content of a MAPI
// message as a mail client stores it on delivery: message class, subject with prefix and
// normalized subject, sender and sent-representing, submit and delivery times, Internet ids,
// transport headers, importance and priority, the recipient table, bodies and attachments
// (MimeContentMapper.h) and the read flag. Encoded words and 8-bit headers are decoded by GMime
// (fallback charsets UTF-8, then Windows-1252); nothing in a message makes the mapping fail.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

// The transport headers (PR_TRANSPORT_MESSAGE_HEADERS) keep the first this many bytes of the
// header block; each header field was cut at kMaxHeaderFieldBytes already (HeaderFieldCutter.h).
inline constexpr std::size_t kMaxTransportHeadersBytes = 1024 * 1024;

struct InternetDelivery {
  bool read = false;  // MSGFLAG_READ
  // Seconds since 1970 for the delivery time when the message has neither Received nor Date
  // (the file's time, say); without it such a message has no delivery time.
  std::optional<std::int64_t> fallbackTime;
};

// Replaces `data` with the mapping of `message`; `embeddedDepth` is the number of messages that
// enclose it (MimeContentMapper.h).
void MapInternetMessage(GMimeMessage* message, const InternetDelivery& delivery, MessageData& data,
                        int embeddedDepth = 0);

// Header text as GMime hands it over: UTF-8 when valid, else through the fallback charsets.
std::u16string HeaderText(const char* value);

// Splits a subject into its prefix ("RE: ", "Fwd: ": one to three letters, a colon and the
// space after it) and the normalized subject, as MAPI does.
std::pair<std::u16string, std::u16string> SplitSubject(const std::u16string& subject);

}  // namespace platform::mapi
