// The records in which CSQL and CConfigSQL hand rows to their callers, and the attachment record
// that the archiving run hands to CSQL::AddMessage.
#pragma once

#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// One message header as the list queries return it; dates are decimal FILETIME texts (UTC).
struct ARCHIVED_MAIL_INFO {
  CString MessageID;
  CString DBFilePath;
  CString Sender;
  CString SenderMail;
  CString MailTo;
  CString Subject;
  CString MessageDT;
  CString EntryDT;
  CString FolderPath;
  BOOL bEncrypted = FALSE;
  BOOL bHasAttachments = FALSE;
};

// One TBWVersioning row as text.
struct VERSIONING_INFO {
  CString RowID;
  CString Version;
  CString FullUserName;
  CString DateOfCreation;
};

// One message of a version-1 archive for the converter. hMsgData is a moveable global memory
// block that the caller owns and frees.
struct CONVERTING_MSG_DATA {
  HGLOBAL hMsgData = nullptr;
  DWORD dwMsgSize = 0;
  int Deleted = 0;
  int Flags = 0;
  int ModificationNumber = 0;
  CString EntryName;
  CString Sender;
  CString SenderMail;
  CString MailTo;
  CString Subject;
  ULONGLONG EntryDT = 0;
  CString FolderPath;
  LONGLONG PasswordID = 0;
};

// One attachment of a captured message, written as one TBWAttachments row.
struct MAIL_ATTACHMENT {
  CString Name;
  int Size = 0;
};

using MAIL_ATTACHMENT_VECTOR = std::vector<MAIL_ATTACHMENT>;
