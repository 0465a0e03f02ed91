// The folder walk of the archiving run.
#include "TamberAddIn/Connect.h"

// built with the archiving run
int CConnect::ReadFolder(IMAPIFolder*, const char16_t*, const char16_t*, const char16_t*,
                         const CFolderTree*) {
  return 0;
}
