// Capturing one message into a MAIL_INFO record of the batch.
#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Com/Bstr.h"
#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "TamberAddIn/CaptureTags.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/ContainerPacker.h"
#include "TamberAddIn/MessageContainerBuilder.h"

using capture_tags::LogComError;
using capture_tags::LogOtherException;
using capture_tags::PropValues;
using capture_tags::TagList;

namespace {

// Makes messages with attachments findable in the index by one term.
constexpr const char16_t* kAttachmentMarker = u"16ABE68005874995A8CC062DDC6EFE71";
// How often a busy attachment table is waited for before the message is left for a later run.
constexpr int kAttachmentTableBusyRetries = 100;

// The order of the properties read in one request.
enum : ULONG {
  kEntryId,
  kSubject,
  kTo,
  kCc,
  kBcc,
  kSenderName,
  kSenderAddress,
  kDeliveryTime,
  kHasAttach,
  kImportance,
  kMessageSize,
  kSearchKey,
  kPropCount
};

struct RowsFree {
  void operator()(LPSRowSet rows) const { FreeProws(rows); }
};
using Rows = std::unique_ptr<SRowSet, RowsFree>;

bool Present(const SPropValue& value, ULONG tag) { return value.ulPropTag == tag; }

CString TextOf(const SPropValue& value, ULONG tag) {
  return Present(value, tag) && value.Value.lpszW ? CString(value.Value.lpszW) : CString();
}

// Importance bit: low for 0, high for 2, normal for any other value and when the message has
// none (a message without the property is of normal importance, not of low).
ULONG ImportanceFlag(const SPropValue& value) {
  if (!Present(value, capture_tags::PR_IMPORTANCE)) return TAMBER_FLAG_IMPORTANCE_NORMAL;
  if (value.Value.l == capture_tags::IMPORTANCE_LOW) return TAMBER_FLAG_IMPORTANCE_LOW;
  if (value.Value.l == capture_tags::IMPORTANCE_HIGH) return TAMBER_FLAG_IMPORTANCE_HIGH;
  return TAMBER_FLAG_IMPORTANCE_NORMAL;
}

// The attachment's long file name, else its short file name, else its display name.
CString AttachmentName(const SRow& row) {
  for (ULONG i = 0; i < 3 && i < row.cValues; ++i) {
    if (PROP_TYPE(row.lpProps[i].ulPropTag) == PT_UNICODE && row.lpProps[i].Value.lpszW)
      return CString(row.lpProps[i].Value.lpszW);
  }
  return CString();
}

// The plain-text body of the message, the fallback when its HTML body cannot be read.
CString PlainBodyOf(IMessage* pMessage) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(pMessage, PR_BODY_W, &value))) return CString();
  PropValues owned(value);
  return TextOf(*value, PR_BODY_W);
}

CString IndexSubjectOf(BOOL bHasAttachments, const CString& strSubject) {
  CString strIndexSubject;
  if (bHasAttachments) strIndexSubject = kAttachmentMarker;
  if (!strSubject.IsEmpty()) {
    if (!strIndexSubject.IsEmpty()) strIndexSubject += u" ";
    strIndexSubject += strSubject;
  }
  return strIndexSubject;
}

}  // namespace

BOOL CConnect::CaptureStopRequested() const {
  return (m_bStopAutoRun && m_bActiveAutoRun) || (m_bStopManualRun && m_bActiveManualRun);
}

HRESULT CConnect::ReadAttachmentList(IMessage* pMessage, MAIL_ATTACHMENT_VECTOR& attachments) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadAttachmentList");
  platform::ComPtr<IMAPITable> table;
  HRESULT hr = pMessage->GetAttachmentTable(MAPI_UNICODE, table.Out());
  TagList<4> columns(
      {PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_FILENAME_W, PR_DISPLAY_NAME_W, PR_ATTACH_SIZE});
  if (SUCCEEDED(hr)) hr = table->SetColumns(columns.get(), 0);
  ULONG ulCount = 0;
  if (SUCCEEDED(hr)) hr = table->GetRowCount(0, &ulCount);
  int nBusy = 0;
  // One request may answer fewer rows than the table holds: read until it answers none.
  while (SUCCEEDED(hr) && attachments.size() < ulCount) {
    LPSRowSet raw = nullptr;
    hr = table->QueryRows(static_cast<LONG>(ulCount - attachments.size()), 0, &raw);
    if (hr == MAPI_E_BUSY) {
      BWLOG_CONDITION(log, u"if( MAPI_E_BUSY == hr )", LOGGER::SEVERITY_RECOVERABLE);
      if (++nBusy > kAttachmentTableBusyRetries || CaptureStopRequested()) break;
      ULONG ulStatus = 0;
      table->WaitForCompletion(0, 1000, &ulStatus);
      hr = S_OK;
      continue;
    }
    if (FAILED(hr)) break;
    Rows rows(raw);
    if (!rows || rows->cRows == 0) break;
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SRow& row = rows->aRow[i];
      MAIL_ATTACHMENT attachment;
      attachment.Name = AttachmentName(row);
      attachment.Size =
          row.cValues > 3 && Present(row.lpProps[3], PR_ATTACH_SIZE) ? row.lpProps[3].Value.l : 0;
      // Counted at once: the terms stay in the estimate when the message is rejected later.
      m_dwMailsVectorSize += AttachmentEstimate(attachment);
      attachments.push_back(std::move(attachment));
    }
  }
  if (FAILED(hr)) {
    log.WriteLog(CString(u"Getting attachments failed"));
    log.LogFormat(u"hr = 0x%08lx", static_cast<ULONG>(hr));
  }
  return hr;
}

void CConnect::ReadMessageBody(IMessage* pMessage, const CString& strEntryID, MAIL_INFO& record) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadMessageBody");
  // Throws _com_error when the object model cannot resolve the item.
  platform::ComPtr<IUnknown> item =
      m_pMapi->GetItemFromID(strEntryID.GetString(), m_strCurrentStoreID.GetString());
  platform::ComPtr<platform::outlook::MailItem> mail = platform::outlook::AsMailItem(item.get());
  if (!mail) return;
  // A message with nothing but a plain body: its HTML form is that text escaped, and parsing it
  // back would only give the same text at a cost.
  if (!capture_tags::HasRichBody(pMessage)) {
    record.Body = PlainBodyOf(pMessage);
    return;
  }
  BSTR bstrHTML = nullptr;
  const HRESULT hr = GetHTMLBody(mail, &bstrHTML);
  if (FAILED(hr)) {
    // The message is archived with its plain body instead of being offered again at every run.
    ++m_nUnreadableHTMLBodies;
    log.WriteLog(CString(u"pMail->get_Body failed"));
    log.LogFormat(u"get_Body returned 0x%08lx", static_cast<ULONG>(hr));
    log.LogFormat(u"Messages archived with their plain body: %d", m_nUnreadableHTMLBodies);
    SysFreeString(bstrHTML);
    record.Body = PlainBodyOf(pMessage);
    return;
  }
  if (bstrHTML) record.HtmlBody = CString(bstrHTML, static_cast<int>(SysStringLen(bstrHTML)));
  SysFreeString(bstrHTML);
}

void CConnect::CompleteRecordText(MAIL_INFO& record) {
  if (!record.HtmlBody.IsEmpty()) {
    record.Body = ParseHTML(record.HtmlBody.str());
    record.HtmlBody = CString();
  }
  record.IndexText =
      FillMailInfoText(record.IndexSubject, record.Body, record.MailTo, record.MailCc,
                       record.MailBcc, record.Sender, record.SenderMail);
}

void CConnect::CompleteRecordTexts(MAIL_INFO_VECTOR& batch, unsigned nThreads) {
  std::atomic<size_t> next{0};
  const auto work = [&batch, &next] {
    for (size_t i = next++; i < batch.size(); i = next++) CompleteRecordText(batch[i]);
  };
  // New threads take over the calling thread's scheduling, so an idle run stays idle.
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < std::min<size_t>(nThreads, batch.size())) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the records are shared among those there are.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

int CConnect::AddMessageToMessagesArray(IMessage* pMessage, const char16_t* pszFolderPath) {
  LOGGER::CBWFuncLog log(u"CConnect::AddMessageToMessagesArray");
  PropValues props;
  try {
    MAIL_INFO record;
    TagList<kPropCount> tags({PR_ENTRYID, PR_SUBJECT_W, PR_DISPLAY_TO_W, PR_DISPLAY_CC_W,
                              PR_DISPLAY_BCC_W, capture_tags::PR_SENT_REPRESENTING_NAME_W,
                              capture_tags::PR_SENT_REPRESENTING_EMAIL_ADDRESS_W,
                              PR_MESSAGE_DELIVERY_TIME, PR_HASATTACH, capture_tags::PR_IMPORTANCE,
                              PR_MESSAGE_SIZE, capture_tags::PR_SEARCH_KEY});
    ULONG ulCount = 0;
    LPSPropValue raw = nullptr;
    HRESULT hr = pMessage->GetProps(tags.get(), 0, &ulCount, &raw);
    props.reset(raw);
    if (FAILED(hr) || !raw || ulCount != kPropCount) {
      log.WriteLog(CString(u"pMessage->GetProps failed"));
      log.LogFormat(u"GetProps returned 0x%08lx", static_cast<ULONG>(hr));
      return 0;
    }
    const SPropValue* values = raw;
    CString strEntryID;
    if (Present(values[kEntryId], PR_ENTRYID))
      strEntryID =
          CUtility::BinToHexString(values[kEntryId].Value.bin.lpb, values[kEntryId].Value.bin.cb);
    record.Subject = TextOf(values[kSubject], PR_SUBJECT_W);

    if (!m_pMapi) {
      BWLOG_CONDITION(log, u"NULL == m_pMapi", LOGGER::SEVERITY_FAILURE);
      return 0;
    }
    ReadMessageBody(pMessage, strEntryID, record);

    record.MailTo = TextOf(values[kTo], PR_DISPLAY_TO_W);
    record.MailCc = TextOf(values[kCc], PR_DISPLAY_CC_W);
    record.MailBcc = TextOf(values[kBcc], PR_DISPLAY_BCC_W);
    record.Sender = TextOf(values[kSenderName], capture_tags::PR_SENT_REPRESENTING_NAME_W);
    record.SenderMail =
        TextOf(values[kSenderAddress], capture_tags::PR_SENT_REPRESENTING_EMAIL_ADDRESS_W);
    if (Present(values[kDeliveryTime], PR_MESSAGE_DELIVERY_TIME))
      record.MessageDT =
          (static_cast<ULONGLONG>(values[kDeliveryTime].Value.ft.dwHighDateTime) << 32) |
          values[kDeliveryTime].Value.ft.dwLowDateTime;
    const BOOL bHasSize = Present(values[kMessageSize], PR_MESSAGE_SIZE);
    record.MessageSize = bHasSize ? values[kMessageSize].Value.ul : 0;

    if (FAILED(ReadAttachmentList(pMessage, record.Attachments))) return 0;

    const BOOL bHasAttachments =
        Present(values[kHasAttach], PR_HASATTACH) && values[kHasAttach].Value.b != 0;
    record.Flags = ImportanceFlag(values[kImportance]);
    if (bHasAttachments) record.Flags |= TAMBER_FLAG_HAS_ATTACHMENTS;

    CMessageContainerBuilder container(*this);
    const int nBuilt =
        container.Build(pMessage, record.MessageSize, bHasSize, strEntryID + u".msg",
                        m_Options.IsUsingCompression(), m_SecurityOptions.bSecure,
                        m_SecurityOptions.strArchiveKey, record.Flags, m_pPacker.get());
    if (nBuilt != CMessageContainerBuilder::kBuilt) return nBuilt;

    record.MessageID = -1;
    record.IndexSubject = IndexSubjectOf(bHasAttachments, record.Subject);
    record.FolderPath = pszFolderPath ? pszFolderPath : u"";
    // The batch takes the data block and one reference on the message; a failure to append
    // below gives both back.
    record.hData = container.DetachData(record.DataSize);
    record.pPacking = container.DetachPending();
    record.pMessage = pMessage;
    pMessage->AddRef();
    record.EntryID = strEntryID;
    // Read with the rest: the journal finds the message by it should the user move it.
    if (Present(values[kSearchKey], capture_tags::PR_SEARCH_KEY))
      record.SearchKey = CUtility::BinToHexString(values[kSearchKey].Value.bin.lpb,
                                                  values[kSearchKey].Value.bin.cb);
    try {
      m_MailsVector.push_back(record);
    } catch (...) {
      ReleaseRecordResources(record);
      throw;
    }
    // A container still being packed holds the compound file meanwhile.
    m_dwMailsVectorSize +=
        RecordEstimate(record) + (record.pPacking ? record.pPacking->InputSize() : 0);
    return 1;
  } catch (const _com_error& err) {
    return LogComError(log, err);
  } catch (...) {
    return LogOtherException(log);
  }
}
