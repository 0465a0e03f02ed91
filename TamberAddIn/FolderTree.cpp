// The tree of all stores and their mail folders for the options sheet and the wizard.
#include "TamberAddIn/Connect.h"

// built with the folder tree
int CConnect::FillPSTsList(const CFolderTree*) { return 0; }
// built with the folder tree
int CConnect::AddSubFolders(IMAPIFolder*, const CFolderTree*) { return 0; }
