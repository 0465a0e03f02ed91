// Checking a typed password against a stored signature text: the Base64 text of the 32-byte
// password signature, as the options store it (possibly with CR LF line breaks from an XML
// attribute). The text is decoded and the 32 bytes compared, so line breaks and other harmless
// differences in the Base64 form never make a right password fail.
#pragma once

#include "Platform/Win32/WinTypes.h"

// TRUE when |pszPassword| has the signature whose Base64 text is |pszStoredSignature|. A stored
// value that does not decode to exactly 32 bytes never matches.
BOOL IsPasswordSignatureText(const char16_t* pszPassword, const char16_t* pszStoredSignature);
