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
  estimate += record.DataSize;
  estimate += 4;  // the message reference
  estimate += TextEstimate(record.FolderPath, 2);
  return estimate;
}

void ReleaseRecordResources(MAIL_INFO& record) {
  if (record.hData) {
    GlobalFree(record.hData);
    record.hData = nullptr;
  }
  if (record.pMessage) {
    record.pMessage->Release();
    record.pMessage = nullptr;
  }
  // A packing still under way finishes on its worker and frees what it made.
  record.pPacking.reset();
  record.Attachments.clear();
}

void CConnect::TakePackedContainers() {
  size_t kept = 0;
  for (size_t i = 0; i < m_MailsVector.size(); ++i) {
    MAIL_INFO& record = m_MailsVector[i];
    if (record.pPacking) {
      record.hData = CContainerPacker::Take(*record.pPacking, record.DataSize);
      record.pPacking.reset();
      if (!record.hData) {
        ReleaseRecordResources(record);
        continue;
      }
    }
    if (kept != i) m_MailsVector[kept] = std::move(record);
    ++kept;
  }
  m_MailsVector.resize(kept);
}

int CConnect::FreeMailsVector() {
  for (MAIL_INFO& record : m_MailsVector) ReleaseRecordResources(record);
  m_MailsVector.clear();
  m_dwMailsVectorSize = 0;
  return 1;
}
