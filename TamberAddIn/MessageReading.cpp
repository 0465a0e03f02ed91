// Reading and selecting one message of the folder walk.
#include "TamberAddIn/Connect.h"

// built with the archiving run
int CConnect::ReadMessage(IMessage*, const char16_t*, const char16_t*, IMAPIFolder*) { return 0; }
