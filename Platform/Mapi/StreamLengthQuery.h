// Offered by the MAPI stand-in objects beside IMAPIProp: the length a property's stream would
// have, learnt without opening the stream. A copy asks it of every string it copies, so only a
// string that holds more than its value (text after a NUL) costs a pair of streams.
#pragma once

#include <cstddef>
#include <optional>

#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {

class StreamLengthQuery {
 public:
  // The bytes OpenProperty(tag, IID_IStream) would give for reading; nullopt where that open
  // fails.
  virtual std::optional<std::size_t> PropertyStreamLength(ULONG tag) = 0;

 protected:
  ~StreamLengthQuery() = default;
};

}  // namespace platform::mapi
