// Re-packing of one version-1 message for the current archive: the texts that the version-1 row
// does not hold (Cc, Bcc, body, attachment list, delivery time) read from the stored message, a
// new message container (a one-entry ZIP, encrypted with the archive key when the archive is
// secured), the values of the new row and the texts of its index entry, in the forms the add-in
// writes. Stateless; any thread.
#pragma once

#include "Common/SQL/ArchiveRecords.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// The texts of one message read from its bytes.
struct MESSAGE_PARTS {
  MAIL_ATTACHMENT_VECTOR Attachments;
  CString Body;
  CString MailCc;
  CString MailBcc;
  ULONGLONG MessageDT = 0;  // PR_MESSAGE_DELIVERY_TIME (FILETIME, UTC); 0 when absent
};

// A new message container: a fixed global block of exactly |Size| bytes, owned and freed here.
class CPackedMessage {
 public:
  CPackedMessage() = default;
  ~CPackedMessage();
  CPackedMessage(const CPackedMessage&) = delete;
  CPackedMessage& operator=(const CPackedMessage&) = delete;
  // Takes a copy of the bytes into a new fixed block; false when no block can be had.
  bool Assign(const BYTE* pBytes, DWORD dwSize);
  const BYTE* Data() const { return static_cast<const BYTE*>(m_hData); }
  DWORD Size() const { return m_dwSize; }
  bool IsEmpty() const { return m_hData == nullptr; }

 private:
  HGLOBAL m_hData = nullptr;
  DWORD m_dwSize = 0;
};

class CMessageRepacker {
 public:
  // Fills |pParts| from the message bytes in |hMsg|: -1 for a missing block or record, 0 when
  // the bytes do not open as a message (the record stays empty), 1 when filled.
  static int ReadMsgData(HGLOBAL hMsg, MESSAGE_PARTS* pParts);
  // Packs the record's message bytes into |out| as one entry named |pszNameInZip| (the name in
  // the version-1 container; "message.msg" when it had none), encrypted with |strArchiveKey|
  // (WinZip AES-256) when |bSecured|. 1 with the container in |out|; 0 when it was not built
  // (also for a secured archive without a key: a container in clear must not pass for secured);
  // -2 when no output block could be had.
  static int Compress(const char16_t* pszNameInZip, const CString& strArchiveKey,
                      CPackedMessage& out, const CONVERTING_MSG_DATA& record, BOOL bSecured);
  // The "ALL" text: the pieces joined by one blank each, empty pieces included.
  static CString GetAllIndexData(const CString& strSubject, const CString& strBody,
                                 const CString& strTo, const CString& strCc, const CString& strBcc,
                                 const CString& strSender, const CString& strSenderMail);
  // The "SUBJECT" text: the attachment marker when the flags say so, a blank, the subject.
  static CString GetIndexSubject(int nFlags, const CString& strSubject);
  // The row's summary: at most the first 500 UTF-16 units of the body, never ending inside a
  // surrogate pair; empty for a secured archive.
  static CString GetBodySummary(const CString& strBody, BOOL bSecured);
  // The version-1 flags with "zipped" set and "secured" set or cleared; other bits unchanged.
  static int GetNewFlags(int nOldFlags, BOOL bSecured);
  // "DB.ROW" of an index entry: the database file's name (no folder), ".", the row id.
  static CString GetDBRowText(const CString& strDBFilePath, LONGLONG lMessageID);
};
