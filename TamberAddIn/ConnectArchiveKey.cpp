// The archive identifier (GUID.dat), the archive key and the numbered database files.
#include "TamberAddIn/Connect.h"

// built with the archive key
CString CConnect::CreateGUID(BOOL) { return CString(); }
// built with the archive key
BOOL CConnect::GetArchiveGUID(CString&) { return FALSE; }
// built with the archive key
BOOL CConnect::SetArchiveGUID(const CString&) { return FALSE; }
// built with the archive key
int CConnect::GetEncryptedEncryptionKey(CString&) { return -1; }
// built with the archive key
int CConnect::SetEncryptedEncryptionKey(const CString&, const CString&) { return -1; }
// built with the archive key
int CConnect::IsThisTheCorrectEncryptionKey(const char16_t*, const char16_t*, BOOL* pbTested) {
  if (pbTested) *pbTested = FALSE;
  return -1;
}
// built with the archive key
int CConnect::UpdateUserPasscode(const char16_t*, const char16_t*) { return -1; }
// built with the archive key
CString CConnect::GetNextDBFilePath(const CString&) { return CString(); }
