// The reader of one stored message: a compound file of the .msg kind opened as a MAPI message on
// its storage, from a path or from a moveable global memory block. It answers header fields by
// property tag, the message times, the display texts of the recipients, whether the message has
// attachments, and the body as plain text (the plain-text body, or the HTML that a compressed RTF
// body carries, turned into text).
//
// The storage is opened read-write and transacted but never committed, so the stored message is
// never altered. The object owns the message, its session and its storage from a successful Open
// to Close (or destruction). Getters on a closed object answer as for an absent property. One
// thread at a time.
#pragma once

#include <string_view>
#include <vector>

#include "Common/SQL/ArchiveRecords.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Com/Storage.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinTypes.h"

namespace LOGGER {
class CBWFuncLog;
}

class CMsgFile {
 public:
  CMsgFile();
  ~CMsgFile();  // Close, then frees the values handed out by GetEmailTagBinary
  CMsgFile(const CMsgFile&) = delete;
  CMsgFile& operator=(const CMsgFile&) = delete;

  // Opens the compound file held in a moveable global block. The block stays the caller's: it is
  // neither freed nor changed, and must live until Close. FALSE when already open (the first
  // message stays) or when the bytes are not a readable message file: not a compound file, no
  // property stream, or a size, count or value stream that the file contradicts (the same test
  // as the mail store's); the object then stays closed.
  BOOL Open(HGLOBAL hGlobal);
  // Opens the message file at a Windows-style path; FALSE as above or when it cannot be read.
  BOOL Open(LPCWSTR pszFileName);
  // Releases the message, closes the session, releases the storage; nothing when not open.
  void Close();

  // Binary property: byte count and a pointer to the bytes. The bytes stay valid until the
  // object is destroyed (also after Close). FALSE when closed or absent; *pBin then untouched.
  BOOL GetEmailTagBinary(ULONG ulTag, SBinary* pBin);
  LONG GetEmailTagLong(ULONG ulTag);          // 0 when closed or absent
  bool GetEmailTagBool(ULONG ulTag);          // false when closed or absent
  FILETIME GetEmailTagFileTime(ULONG ulTag);  // zero when closed or absent
  // A UTF-16 text property (a PT_UNICODE tag; 8-bit stored texts are answered converted). FALSE
  // when closed or absent, or for a tag of another type; strValue is then untouched.
  BOOL GetEmailTagString(ULONG ulTag, CString& strValue);

  FILETIME GetEmailReciptTime();           // PR_RECEIPT_TIME
  FILETIME GetEmailMessageDeliveryTime();  // PR_MESSAGE_DELIVERY_TIME
  FILETIME GetEmailCreationTime();         // PR_CREATION_TIME; writes no log
  bool GetEmailHasAttach();                // PR_HASATTACH
  CString GetEmailCc();                    // PR_DISPLAY_CC_W, empty when absent
  CString GetEmailBcc();                   // PR_DISPLAY_BCC_W, empty when absent
  // Appends one entry per attachment, in the order of the attachment table: its long file name,
  // else its short file name, else its display name (empty when none is there), and
  // PR_ATTACH_SIZE (0 when absent). An attachment whose number or properties cannot be read is
  // left out. E_FAIL when no message is open, else the result of the last MAPI call. A busy
  // table is waited for and queried again.
  HRESULT GetAttachments(MAIL_ATTACHMENT_VECTOR& attachments);

  // The body as plain text: PR_BODY_W, read as a value or as a stream; without one, the text of
  // the HTML that the compressed RTF body encapsulates; without that, the text of PR_HTML. Empty
  // when there is none of these. The HTML's bytes are read in the code page they were written in:
  // the one the RTF declares (\ansicpg), or for PR_HTML the message's internet code page
  // (PR_INTERNET_CPID), else the charset of the HTML's <meta>, else UTF-8.
  CString GetEmailBody();

  // Whether RTF bytes encapsulate HTML: the first "\from" control word within `nLength` bytes is
  // "\fromhtml".
  static bool IsRTFHtml(const char* pszRTF, int nLength);
  // Decodes, in place, the HTML that RTF bytes encapsulate. `pszRTF` holds *pLength bytes and room
  // for one byte more; every scan stays inside the *pLength bytes. On return the buffer holds the
  // 8-bit HTML followed by a zero byte, and *pLength is its length plus one.
  static void DecodeRTFHtml(char* pszRTF, int* pLength);
  // The text of zero-terminated 8-bit HTML as the body's innerText gives it (charset from the
  // document's <meta>, else UTF-8, the ANSI code page here); empty for null or body-less HTML.
  static CString ParseHTML(const char* pszHTML);

  // The opened message, null while closed; callers may use it (not release it) while open.
  IMessage* GetMessage() const { return m_pMessage; }
  BOOL IsOpen() const { return m_bIsopen; }

 private:
  BOOL BeginOpen();
  BOOL OpenStorage(IStorage* pStorage);
  void ReleaseAll();
  // The value of one property of the open message, or null; the caller frees it.
  LPSPropValue GetOneProp(ULONG ulTag);
  CString ReadBodyStream(IStream* pStream);
  CString ReadRtfBody(IStream* pRtfStream, LOGGER::CBWFuncLog& log);
  CString ReadHtmlBody();

  IMessage* m_pMessage;
  IStorage* m_pStorage;
  IMalloc* m_pMalloc;
  LPMSGSESS m_pMsgSession;
  BOOL m_bIsopen;
  // Values whose bytes GetEmailTagBinary handed out; freed with the object.
  std::vector<LPSPropValue> m_binaryValues;
};
