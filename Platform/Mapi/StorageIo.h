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
// The same, letting go of `bytes`: a stream of this stand-in's own storages takes them over
// instead of a copy (any other storage gets them written).
HRESULT WriteWholeStream(IStorage* storage, const std::u16string& name, Bytes&& bytes);
// The same, a stream of this stand-in's own storages reading `bytes` where they are (see
// ole::Storage::LendStream: only for a tree written out while `bytes` lives); any other storage
// gets them written.
HRESULT LendWholeStream(IStorage* storage, const std::u16string& name, const Bytes& bytes);

}  // namespace platform::mapi
