// Whole-stream reads and writes on an IStorage, for the message file layout.
#pragma once

#include <string>

#include "Platform/Com/Storage.h"
#include "Platform/Mapi/PropertyValue.h"

namespace platform::mapi {

// The whole stream `name`; MAPI_E_NOT_FOUND when there is none.
HRESULT ReadWholeStream(IStorage* storage, const std::u16string& name, Bytes& bytes);
// Creates or replaces stream `name` with `bytes`.
HRESULT WriteWholeStream(IStorage* storage, const std::u16string& name, const Bytes& bytes);

}  // namespace platform::mapi
