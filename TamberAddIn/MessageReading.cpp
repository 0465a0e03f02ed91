// Reading and selecting one message of the folder walk.
#include <memory>

#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "TamberAddIn/CaptureTags.h"
#include "TamberAddIn/Connect.h"

using capture_tags::LogComError;
using capture_tags::LogOtherException;
using capture_tags::PropValues;
using capture_tags::TagList;

// Returns 0 when the stamp cannot be set, so the message never reaches AddMessageToMessagesArray;
// otherwise that method's result is passed on unchanged.
int CConnect::CaptureAndStamp(IMessage* pMessage, const char16_t* pszArchiveGUID,
                              const char16_t* pszFolderPath) {
  LOGGER::CBWFuncLog log(u"CConnect::CaptureAndStamp");
  // The stamp is set first: a message that cannot carry it would be written without it and
  // offered again by every later run. It stays in the open message only until the batch writer
  // saves it, and is dropped when the message is released unsaved.
  HRESULT hr = MAPI_E_NOT_FOUND;
  // The tag must have a non-zero property ID and be of type PT_UNICODE, because the value is
  // handed over through lpszW. Otherwise hr keeps MAPI_E_NOT_FOUND and the failure branch below is
  // taken without touching the message.
  if (PROP_ID(m_ulPropGuidTag) != 0 && PROP_TYPE(m_ulPropGuidTag) == PT_UNICODE) {
    SPropValue stamp{};
    stamp.ulPropTag = m_ulPropGuidTag;
    stamp.Value.lpszW = const_cast<char16_t*>(pszArchiveGUID);
    hr = pMessage->SetProps(1, &stamp, nullptr);
  }
  if (FAILED(hr)) {
    log.WriteLog(CString(u"pMessage->SetProps failed"));
    log.LogFormat(u"SetProps returned 0x%08lx", static_cast<ULONG>(hr));
    return 0;
  }
  return AddMessageToMessagesArray(pMessage, pszFolderPath);
}

// Filters run before anything is written to the message. A result of 0 covers both a message
// passed over and a failed read or stamp, so only the log tells them apart.
int CConnect::ReadMessage(IMessage* pMessage, const char16_t* pszArchiveGUID,
                          const char16_t* pszFolderPath, IMAPIFolder*) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadMessage");
  try {
    TagList<2> tags({capture_tags::PR_SENT_REPRESENTING_NAME_W, PR_SUBJECT_W});
    ULONG ulCount = 0;
    LPSPropValue values = nullptr;
    const HRESULT hr = pMessage->GetProps(tags.get(), 0, &ulCount, &values);
    PropValues owned(values);
    // GetProps reports a missing property with a warning, which FAILED does not catch, so a
    // message without a subject or sender still goes on.
    if (FAILED(hr) || !values) {
      log.WriteLog(CString(u"pMessage->GetProps failed"));
      log.LogFormat(u"GetProps returned 0x%08lx", static_cast<ULONG>(hr));
      return 0;
    }
    if (LOGGER::CBWLog::Instance().IsAdvancedLog()) {
      for (ULONG i = 0; i < ulCount; ++i) {
        // Values come back in the order of the tags, so index 0 is the sender. A missing one has
        // type PT_ERROR and holds no string to log.
        if (PROP_TYPE(values[i].ulPropTag) != PT_UNICODE) continue;
        log.LogFormat(i == 0 ? u"Mail Sender: %s" : u"Mail Subject: %s", values[i].Value.lpszW);
      }
    }

    if (FALSE == CheckIfMessageNeeded(pMessage)) {
      log.WriteLog(CString(u"if( FALSE == CheckIfMessageNeeded( pMessage ) )"));
      return 0;
    }
    const LONG enmPGPHandling = m_Options.GetPGPHandling();
    log.LogFormat(u"enmPGPHandling = %d", enmPGPHandling);
    const int enmPGPStatus = GetMessagePGPStatus(pMessage);
    log.LogFormat(u"enmPGPStatus = %d", enmPGPStatus);
    // Handling 2 passes over encrypted and decrypted messages, handling 1 only encrypted ones.
    // With PGP_DECRYPTED, 2 returns 0 here while 1 goes on to capture; other settings filter
    // nothing.
    if (enmPGPHandling == 2 && (enmPGPStatus == PGP_ENCRYPTED || enmPGPStatus == PGP_DECRYPTED)) {
      log.WriteLog(
          CString(u"if( PGP_ENCRYPTED == enmPGPStatus || PGP_DECRYPTED == enmPGPStatus )"));
      return 0;
    }
    if (enmPGPHandling == 1 && enmPGPStatus == PGP_ENCRYPTED) {
      log.WriteLog(CString(u"if( PGP_ENCRYPTED == enmPGPStatus )"));
      return 0;
    }

    // Counted before the capture, so the number includes messages whose stamping or capture then
    // fails.
    ++m_nCount;
    log.LogFormat(u"m_nCount = %d", m_nCount);
    return CaptureAndStamp(pMessage, pszArchiveGUID, pszFolderPath);
  } catch (const _com_error& err) {
    return LogComError(log, err);
  } catch (...) {
    return LogOtherException(log);
  }
}
