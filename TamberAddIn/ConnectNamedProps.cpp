// The add-in's named properties and the PGP status of a message.
#include "TamberAddIn/Connect.h"

// built with the named properties
void CConnect::GetTamberPropTags(IMAPIProp*, ULONG*, ULONG*) {}
// built with the named properties
ULONG CConnect::GetTamberRestoredItemsFolderPropTag(IMAPIProp*) { return 0; }
// built with the named properties
void CConnect::GetPGPPropTags(IMAPIProp*, ULONG*, ULONG*) {}
// built with the named properties
int CConnect::GetMessagePGPStatus(IMessage*) { return PGP_NONE; }
