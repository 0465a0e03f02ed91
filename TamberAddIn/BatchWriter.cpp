// Writing a batch of captured messages to the archive database and the index.
#include "TamberAddIn/Connect.h"

// built with the archiving run
int CConnect::ProcessMessagesInMessagesVector(IMAPIFolder*) { return 0; }
