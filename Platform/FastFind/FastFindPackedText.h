// The searchable text of a document kept compressed (zlib) beside its key. The index table
// does not store the text; removing a document's words needs exactly the text that was added,
// so it is kept here, a third of its size or less. Part of the full-text index engine stand-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fastfind {

// The text (UTF-8, as the full-text table was given it) compressed; empty on failure.
std::vector<unsigned char> PackText(std::string_view text);
// The text PackText was given; nothing when the bytes are not such a packed text.
std::optional<std::string> UnpackText(const void* bytes, size_t size);

}  // namespace fastfind
