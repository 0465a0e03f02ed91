// The batch of captured messages: its memory estimate and freeing its records.
#include "TamberAddIn/MailInfo.h"

#include "Platform/Win32/GlobalMemory.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/ContainerPacker.h"

namespace {

DWORD TextEstimate(const CString& text, DWORD overhead) {
  return 2 * static_cast<DWORD>(text.GetLength()) + overhead;
}

}  // namespace

DWORD AttachmentEstimate(const MAIL_ATTACHMENT& attachment) {
  return TextEstimate(attachment.Name, 6);
}

DWORD RecordEstimate(const MAIL_INFO& record) {
  DWORD estimate = 8;  // the record itself
  for (const CString* text :
       {&record.IndexText, &record.Sender, &record.SenderMail, &record.MailTo, &record.MailCc,
        &record.MailBcc, &record.Subject, &record.IndexSubject})
    estimate += TextEstimate(*text, 2);
  estimate += TextEstimate(record.Body, 22);
  estimate += TextEstimate(record.HtmlBody, 2);
  estimate += record.DataSize;
  estimate += 4;  // the message reference
  estimate += TextEstimate(record.FolderPath, 2);
  estimate += TextEstimate(record.EntryID, 2);
  estimate += TextEstimate(record.SearchKey, 2);
  return estimate;
}

void ReleaseRecordData(MAIL_INFO& record) {
  if (record.hData) {
    GlobalFree(record.hData);
    record.hData = nullptr;
  }
  record.DataSize = 0;
  record.Body = CString();
}

void ReleaseRecordResources(MAIL_INFO& record) {
  ReleaseRecordData(record);
  if (record.pMessage) {
    record.pMessage->Release();
    record.pMessage = nullptr;
  }
  // A packing still under way finishes on its worker and frees what it made.
  record.pPacking.reset();
  record.Attachments.clear();
}

void CConnect::TakePackedContainers() {
  for (MAIL_INFO& record : m_WritingBatch.records) {
    if (!record.pPacking) continue;
    record.hData = CContainerPacker::Take(*record.pPacking, record.DataSize);
    record.pPacking.reset();
    // A record left without data is not written; its message stays with the batch, to be let
    // go on the run thread.
    if (!record.hData) record.DataSize = 0;
  }
}

int CConnect::FreeMailsVector() {
  for (MAIL_INFO& record : m_MailsVector) ReleaseRecordResources(record);
  m_MailsVector.clear();
  m_dwMailsVectorSize = 0;
  return 1;
}
