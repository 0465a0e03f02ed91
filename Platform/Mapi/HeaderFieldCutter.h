// Over-long header fields of an Internet message cut before the message is parsed. GMime holds
// and decodes every header field whole (a Subject is split into one token per word on the way),
// so one field of tens of megabytes costs many times its size in memory, and nothing in it is
// worth keeping at that length. A field (its first line and the folded lines after it) keeps its
// first kMaxHeaderFieldBytes bytes and its line end; the rest of it is dropped. The body, and
// everything after the blank line that ends the header, is left as it is.
#pragma once

#include <cstddef>

namespace platform::mapi {

inline constexpr std::size_t kMaxHeaderFieldBytes = 64 * 1024;

// Cuts the header fields at the start of `data` in place; the new length (the body moved up
// behind the shortened header when something was cut).
std::size_t CutLongHeaderFields(char* data, std::size_t length,
                                std::size_t limit = kMaxHeaderFieldBytes);

}  // namespace platform::mapi
