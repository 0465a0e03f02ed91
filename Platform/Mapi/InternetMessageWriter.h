// A MAPI message written as an Internet message (RFC 5322 with MIME, built with GMime), the way
// the mail client exports one: From (the sent-representing mailbox, else the sender), Sender
// when it differs, To, Cc and (when asked) Bcc from the recipient table, Subject, Date (the
// submit time, else the delivery time), Message-ID, the plain-text body and the HTML body as
// alternatives, file attachments (base64, with their names, types and content ids) and embedded
// messages as message/rfc822 parts. SMTP addresses are taken where the address type is not SMTP.
// What it does not write: rich-text (RTF) bodies other than through PR_BODY_W and PR_HTML,
// OLE-object attachments, signatures and encryption, the transport headers of a received message.
#pragma once

#include <string>

#include "Platform/Mapi/MapiInterfaces.h"

namespace platform::mapi {

struct InternetWriteOptions {
  bool quotedPrintable = true;  // text parts quoted-printable; false: base64
  bool includeBcc = false;      // a Bcc header from the BCC recipients
};

// The message's MIME text, with CR LF line ends, in `mime`. S_OK, or the failing MAPI call's
// result (a property, table or attachment that cannot be read); E_INVALIDARG for null.
HRESULT WriteInternetMessage(IMessage* message, const InternetWriteOptions& options,
                             std::string& mime);

}  // namespace platform::mapi
