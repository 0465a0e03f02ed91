// SEARCH_RESULT: one archived message as the desktop search program reads it from an archive
// database of the version-1 layout. Texts as stored; dates are decimal FILETIME texts (UTC).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct SEARCH_RESULT {
  CString MessageID;
  CString DBPath;
  CString Sender;
  CString SenderMail;
  CString MailTo;
  CString Subject;
  CString MessageDT;
  CString EntryDT;
  CString FolderPath;
  CString PasswordID;
  BOOL bEncrypted = FALSE;       // Flags bit 0x10
  BOOL bHasAttachments = FALSE;  // Flags bit 0x100
};
