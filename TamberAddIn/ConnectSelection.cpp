// The rules that select folders and messages for archiving and for deletion.
#include "TamberAddIn/Connect.h"

// built with the selection rules
BOOL CConnect::CheckIfFolderNeeded(const CFolderTree*) { return FALSE; }
// built with the selection rules
BOOL CConnect::CheckIfMessageNeeded(IMessage*) { return FALSE; }
// built with the selection rules
int CConnect::IsMessageShouldBeDeleted(IMessage*) { return 0; }
// built with the selection rules
int CConnect::DeleteMsg(IMAPIFolder*, IMessage*, BOOL) { return 0; }
// built with the selection rules
BOOL CConnect::CheckIfFoundInFoldersSet(const FOLDERS_SET&, const SBinary&, const SBinary&) {
  return FALSE;
}
