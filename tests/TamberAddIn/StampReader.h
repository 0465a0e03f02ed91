// Reading the add-in's named text properties (TamberPropGuid, TamberPropInfo) of a MAPI object,
// the way a test checks what a run left on a message.
#pragma once

#include <string>

#include "Platform/Mapi/MapiInterfaces.h"

namespace tamber::test {

// The text of the named property |name| of the add-in's property set; empty when absent.
std::u16string NamedText(IMAPIProp* object, const char16_t* name);

}  // namespace tamber::test
