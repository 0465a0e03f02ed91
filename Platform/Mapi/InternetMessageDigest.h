// A digest that tells one Internet message from another: SHA-256 of the message as GMime writes
// it back (its header and body as they were read, MIME structure and all), without the line ends
// at its very end: an mbox entry keeps the blank line before the next entry's "From " line only
// when no entry follows, so the same message would otherwise digest differently once a mailbox has
// grown. The same message read again, from a file or from an mbox entry with the same bytes, gives
// the same digest; messages that differ anywhere else (a date, a sender, one byte of a body) give
// different ones. The message is streamed through the digest, so memory does not grow with its
// size.
#pragma once

#include <gmime/gmime.h>

#include "Platform/Mapi/PropertyValue.h"

namespace platform::mapi {

inline constexpr std::size_t kInternetMessageDigestBytes = 32;

// The digest of `message`; empty when GMime could not write it.
Bytes InternetMessageDigest(GMimeMessage* message);

}  // namespace platform::mapi
