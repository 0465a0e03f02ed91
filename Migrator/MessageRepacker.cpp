// Re-packing of one version-1 message.
#include "Migrator/MessageRepacker.h"

#include <algorithm>
#include <cstring>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace {

// Makes messages with attachments findable by one term of the index.
constexpr const char16_t* kAttachmentMarker = u"16ABE68005874995A8CC062DDC6EFE71";
constexpr int kBodySummaryUnits = 500;
constexpr int kZipEncryptionMethod = 3;
constexpr int kZipFlags = 7;
constexpr DWORD kZipBuffer = 65536;
constexpr const char16_t* kDefaultEntryName = u"message.msg";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Keeps a moveable block locked while the object lives.
class LockedBlock {
 public:
  // A null handle gives a null pointer, and the destructor unlocks only what was locked here, so a
  // successful GlobalLock is matched by one GlobalUnlock.
  explicit LockedBlock(HGLOBAL h) : m_h(h), m_p(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
  ~LockedBlock() {
    if (m_p) GlobalUnlock(m_h);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  BYTE* Get() const { return m_p; }

 private:
  HGLOBAL m_h;
  BYTE* m_p;
};

}  // namespace

CPackedMessage::~CPackedMessage() {
  if (m_hData) GlobalFree(m_hData);
}

bool CPackedMessage::Assign(const BYTE* pBytes, DWORD dwSize) {
  // The old block goes first, so pBytes must not point into it. If the new allocation fails, the
  // object ends up empty with size 0.
  if (m_hData) GlobalFree(m_hData);
  // GMEM_FIXED makes the handle the memory address itself, which Data() relies on. At least one
  // byte is requested so that zero bytes of input still give a block: IsEmpty() is then false
  // although Size() is 0.
  m_hData = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, std::max<DWORD>(dwSize, 1));
  m_dwSize = m_hData ? dwSize : 0;
  if (m_hData && dwSize > 0) std::memcpy(m_hData, pBytes, dwSize);
  return m_hData != nullptr;
}

int CMessageRepacker::ReadMsgData(HGLOBAL hMsg, MESSAGE_PARTS* pParts) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::ReadMsgData");
  if (!hMsg || !pParts) return -1;
  CMsgFile msg;
  if (!msg.Open(hMsg)) {
    BWLOG_CONDITION(log, u"if( !MsgFile.Open( hMsg ) )", LOGGER::SEVERITY_RECOVERABLE);
    return 0;
  }
  pParts->MailCc = msg.GetEmailCc();
  pParts->MailBcc = msg.GetEmailBcc();
  pParts->Body = msg.GetEmailBody();
  msg.GetAttachments(pParts->Attachments);
  const FILETIME delivered = msg.GetEmailMessageDeliveryTime();
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  pParts->MessageDT =
      (static_cast<ULONGLONG>(delivered.dwHighDateTime) << 32) | delivered.dwLowDateTime;
  msg.Close();
  return 1;
}

int CMessageRepacker::Compress(const char16_t* pszNameInZip, const CString& strArchiveKey,
                               CPackedMessage& out, const CONVERTING_MSG_DATA& record,
                               BOOL bSecured) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::Compress");
  if (bSecured && strArchiveKey.IsEmpty()) {
    BWLOG_CONDITION(log, u"if( bSecured && strArchiveKey.IsEmpty( ) )", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  const char16_t* name = pszNameInZip && *pszNameInZip ? pszNameInZip : kDefaultEntryName;
  LockedBlock source(record.hMsgData);
  // A null pointer is accepted only together with size 0, so a record without bytes still goes on
  // to be packed.
  if (!source.Get() && record.dwMsgSize > 0) return 0;
  // The container grows as it needs: a message that packs worse than its own size (already
  // packed attachments plus the ZIP and AES overhead) still fits.
  CZipMemFile container(static_cast<long>(std::min<DWORD>(record.dwMsgSize / 2 + 1024, 1 << 20)));
  CZipArchive zip;
  bool bOK = false;
  try {
    zip.Open(container, CZipArchive::zipCreate);
    // Password and method must be set before AddNewFile, because they apply to entries added
    // afterwards.
    if (bSecured) {
      log.WriteLog(CString(u"Before Zip.SetPassword"));
      zip.SetPassword(strArchiveKey);
      zip.SetEncryptionMethod(kZipEncryptionMethod);
    }
    CZipMemFile added(source.Get(), static_cast<UINT>(record.dwMsgSize), 0);
    bOK = zip.AddNewFile(added, name, -1, kZipFlags, kZipBuffer);
    if (!bOK) {
      BWLOG_CONDITION(log, u"if( ! Zip.AddNewFile( mfAdded, pszNameInZip) )",
                      LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"pszNameInZip = %s", name);
      zip.Close(CZipArchive::afAbort);
    } else {
      // Closing writes the ZIP's central directory, so the container is complete, and its length
      // worth testing, only after this call.
      zip.Close();
    }
  } catch (const CZipException& error) {
    BWLOG_CONDITION(log, u"catch... Zip.Open() - CZipException", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", error.m_iCause);
    zip.Close(CZipArchive::afAfterException);
    // Close in the try block can throw after AddNewFile has already set bOK to true, so the flag
    // is cleared again.
    bOK = false;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch... Zip.Open()", LOGGER::SEVERITY_FAILURE);
    bOK = false;
  }
  if (!bOK || container.GetLength() == 0) {
    BWLOG_CONDITION(log, u"if( FALSE == bOK )", LOGGER::SEVERITY_FAILURE);
    return 0;
  }
  if (!out.Assign(container.GetData(), static_cast<DWORD>(container.GetLength()))) return -2;
  return 1;
}

CString CMessageRepacker::GetAllIndexData(const CString& strSubject, const CString& strBody,
                                          const CString& strTo, const CString& strCc,
                                          const CString& strBcc, const CString& strSender,
                                          const CString& strSenderMail) {
  CString all;
  for (const CString* piece :
       {&strSubject, &strBody, &strTo, &strCc, &strBcc, &strSender, &strSenderMail}) {
    // The test looks at the text so far, not at the piece: leading empty pieces add no blank,
    // later ones do. The pieces "a", "" and "b" give a, two blanks, b.
    if (!all.IsEmpty()) all += u" ";
    all += *piece;
  }
  return all;
}

CString CMessageRepacker::GetIndexSubject(int nFlags, const CString& strSubject) {
  CString subject;
  if (nFlags & TAMBER_FLAG_HAS_ATTACHMENTS) subject = kAttachmentMarker;
  if (!strSubject.IsEmpty()) {
    if (!subject.IsEmpty()) subject += u" ";
    subject += strSubject;
  }
  return subject;
}

CString CMessageRepacker::GetBodySummary(const CString& strBody, BOOL bSecured) {
  if (bSecured) return CString();
  if (strBody.GetLength() <= kBodySummaryUnits) return strBody;
  int cut = kBodySummaryUnits;
  // At this point the body has more than 500 units. If unit 499 (counted from 0) is a high
  // surrogate, the summary ends before it and is 499 units long.
  if (IsHighSurrogate(strBody[cut - 1])) --cut;  // the pair's second half lies beyond the cut
  return strBody.Left(cut);
}

int CMessageRepacker::GetNewFlags(int nOldFlags, BOOL bSecured) {
  int flags = nOldFlags | TAMBER_FLAG_ZIPPED;
  if (bSecured) {
    flags |= TAMBER_FLAG_SECURED;
  } else {
    // The bit may be inherited from the old flags, so leaving it alone would mark a message packed
    // without encryption as secured.
    flags &= ~TAMBER_FLAG_SECURED;
  }
  return flags;
}

CString CMessageRepacker::GetDBRowText(const CString& strDBFilePath, LONGLONG lMessageID) {
  // With no separator in the path, cut stays -1 and Mid(0) takes the whole string. The path
  // C:\mail\a.db with row 42 gives a.db.42.
  int cut = -1;
  for (int i = 0; i < strDBFilePath.GetLength(); ++i) {
    if (strDBFilePath[i] == u'\\' || strDBFilePath[i] == u'/') cut = i;
  }
  CString text;
  text.Format(u"%s.%lld", strDBFilePath.Mid(cut + 1).GetString(),
              static_cast<long long>(lMessageID));
  return text;
}
