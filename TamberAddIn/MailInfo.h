// The record of one captured message on its way from the mail store to an archive database and
// the full-text index (MAIL_INFO), and its attachment entries (MAIL_ATTACHMENT, shared with the
// storage layer). Ownership: the record that sits in CConnect::m_MailsVector owns its hData
// block and one reference on pMessage; copies share both and never free them. Only
// CConnect::FreeMailsVector frees the blocks and drops the references.
#pragma once

#include <memory>
#include <vector>

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CPackJob;

struct MAIL_INFO {
  CString DBFilePath;       // archive database file of the row; empty until written
  LONGLONG MessageID = -1;  // row identifier in that file; -1 until written
  CString IndexText;        // "ALL" field of the index entry
  CString Sender;
  CString SenderMail;
  CString MailTo;
  CString MailCc;
  CString MailBcc;
  CString Subject;
  CString IndexSubject;  // "SUBJECT" field of the index entry
  CString Body;
  CString HtmlBody;         // the HTML body until CConnect::CompleteRecordText makes it Body
  ULONGLONG MessageDT = 0;  // delivery time, FILETIME value (UTC)
  ULONG Flags = 0;          // TAMBER_FLAG_* bits
  ULONG MessageSize = 0;
  ULONG DataSize = 0;            // bytes in hData
  HGLOBAL hData = nullptr;       // message container or compound-file bytes
  IMessage* pMessage = nullptr;  // the open message, kept until the batch is written
  CString EntryID;               // its entry identifier (hex), for the batch journal
  CString SearchKey;             // its search key (hex), which a move keeps: for the batch journal
  ULONGLONG EntryDT = 0;         // the EntryDT of its row once written: the journal's mark of it
  CString FolderPath;
  MAIL_ATTACHMENT_VECTOR Attachments;
  // The packing of the container while it goes on beside the walk; hData is null until the
  // batch takes the container (CConnect::TakePackedContainers).
  std::shared_ptr<CPackJob> pPacking;
};

using MAIL_INFO_VECTOR = std::vector<MAIL_INFO>;

// A batch handed over to be written beside the walk: its records, the folder of their messages,
// the store of that folder (upper-case hex of its PR_STORE_ENTRYID, named in the journal), the
// identifier of the archive it is written into, the journal slot it is written under (one batch
// is written while the one before it is stamped, each under a journal of its own), and whether
// its writing broke off.
struct WRITTEN_BATCH {
  MAIL_INFO_VECTOR records;
  platform::ComPtr<IMAPIFolder> folder;
  CString storeID;
  CString archiveGUID;
  int journal = 0;
  bool broken = false;
};

// What one attachment entry adds to the batch estimate (CConnect::m_dwMailsVectorSize).
DWORD AttachmentEstimate(const MAIL_ATTACHMENT& attachment);
// What the record itself adds to the batch estimate: its texts, its data and its fixed parts,
// without the attachment entries, which capture counts as it reads them.
DWORD RecordEstimate(const MAIL_INFO& record);
// Frees the record's data block and drops its message reference (the batch's record only).
void ReleaseRecordResources(MAIL_INFO& record);
// Frees what a record needs only until its row is stored: the data block and the body text.
void ReleaseRecordData(MAIL_INFO& record);
