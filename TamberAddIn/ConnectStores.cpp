// Message stores and folders of the MAPI session, and the special-folder sets.
#include "TamberAddIn/Connect.h"

// built with the stores and folders
LPSRowSet CConnect::GetPSTsSet(BOOL) { return nullptr; }
// built with the stores and folders
int CConnect::FreePSTsSet(LPSRowSet) { return -1; }
// built with the stores and folders
IMsgStore* CConnect::GetMsgStore(LPSRowSet, ULONG, BOOL) { return nullptr; }
// built with the stores and folders
int CConnect::FreeMsgStore(IMsgStore*, BOOL) { return -1; }
// built with the stores and folders
IMsgStore* CConnect::GetDefaultMsgStore() { return nullptr; }
// built with the stores and folders
IMsgStore* CConnect::GetMsgStoreByName(const char16_t*) { return nullptr; }
// built with the stores and folders
IMAPIFolder* CConnect::GetPSTSubtreeFolder(IMsgStore*) { return nullptr; }
// built with the stores and folders
int CConnect::FreePSTSubtreeFolder(IMAPIFolder*) { return -1; }
// built with the stores and folders
IMAPIFolder* CConnect::GetDefaultFolder(IMsgStore*, int) { return nullptr; }
// built with the stores and folders
LPSRowSet CConnect::GetSubFoldersSet(IMAPIFolder*) { return nullptr; }
// built with the stores and folders
int CConnect::FreeSubFoldersSet(LPSRowSet) { return -1; }
// built with the stores and folders
IMAPIFolder* CConnect::GetFolderByName(IMsgStore*, const char16_t*) { return nullptr; }
// built with the stores and folders
BOOL CConnect::IsMailFolder(IMAPIFolder*, const char16_t*, ULONG) { return FALSE; }
// built with the stores and folders
int CConnect::GetFolderNodeIndex(const CFolderTree*, const char16_t*, const char16_t*) {
  return -1;
}
// built with the stores and folders: the set stays empty until then
void CConnect::FillJunkFoldersList() {}
// built with the stores and folders
int CConnect::AddSubJunkFolders(IMAPIFolder*, const char16_t*, BOOL) { return 0; }
// built with the stores and folders: the set stays empty until then
void CConnect::FillDeletedItemsFoldersList() {}
// built with the stores and folders: the set stays empty until then
void CConnect::FillOutboxFoldersList() {}
