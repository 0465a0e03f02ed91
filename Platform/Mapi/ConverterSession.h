// Stands in for the mail client's MIME converter (IConverterSession of mimeole.h, the class
// CLSID_IConverterSession that the client installs): MAPIToMIMEStm writes a MAPI message into a
// stream as Internet mail (InternetMessageWriter.h). The encoding chooses quoted-printable or
// base64 for the text parts; the save format only MIME (SAVE_RFC1521); CCSF_INCLUDE_BCC adds the
// Bcc header. Not provided: MIMEToMAPI (the host's import reads Internet mail itself), SAVE_RFC822
// (uuencoded), text-only output (CCSF_PLAIN_TEXT_ONLY and friends), address books.
#pragma once

#include "Platform/Com/Stream.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiInterfaces.h"

// ENCODINGTYPE values the converter takes for the text parts.
enum ENCODINGTYPE { IET_BINARY = 0, IET_BASE64 = 1, IET_UUENCODE = 2, IET_QP = 3 };
// MIMESAVETYPE
enum MIMESAVETYPE { SAVE_RFC822 = 0, SAVE_RFC1521 = 1 };

inline constexpr ULONG CCSF_SMTP = 0x0002;
inline constexpr ULONG CCSF_NOHEADERS = 0x0004;
inline constexpr ULONG CCSF_USE_TNEF = 0x0010;
inline constexpr ULONG CCSF_INCLUDE_BCC = 0x0020;

inline constexpr CLSID CLSID_IConverterSession = {
    0x4E3A7680, 0xB77A, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};
inline constexpr IID IID_IConverterSession = {
    0x4B401570, 0xB77B, 0x11D0, {0x9D, 0xA5, 0x00, 0xC0, 0x4F, 0xD6, 0x56, 0x85}};

struct IConverterSession : IUnknown {
  // E_INVALIDARG for an encoding other than IET_QP or IET_BASE64.
  virtual HRESULT SetEncoding(ENCODINGTYPE encoding) = 0;
  // MAPI_E_NO_SUPPORT for anything but SAVE_RFC1521.
  virtual HRESULT SetSaveFormat(MIMESAVETYPE format) = 0;
  // Writes the message at the stream's position. CCSF_SMTP is required; CCSF_NOHEADERS and
  // CCSF_USE_TNEF are refused (MAPI_E_NO_SUPPORT). A failure reading the message is returned and
  // nothing is written.
  virtual HRESULT MAPIToMIMEStm(IMessage* message, IStream* stream, ULONG flags) = 0;
};

namespace platform::mapi {
// Stands in for CoCreateInstance(CLSID_IConverterSession, ..., IID_IConverterSession): a new
// session with quoted-printable text and MIME output.
HRESULT CreateConverterSession(IConverterSession** session);
}  // namespace platform::mapi
