// Capturing one message into a MAIL_INFO record of the batch.
#include "TamberAddIn/Connect.h"

// built with the archiving run
int CConnect::AddMessageToMessagesArray(IMessage*, const char16_t*) { return 0; }
