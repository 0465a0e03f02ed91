// The in-place cut of long header fields.
#include "Platform/Mapi/HeaderFieldCutter.h"

#include <cstring>

namespace platform::mapi {

std::size_t CutLongHeaderFields(char* data, std::size_t length, std::size_t limit) {
  std::size_t in = 0, out = 0;
  std::size_t fieldLength = 0;
  bool fieldCut = false;
  while (in < length) {
    const char* lineEnd = static_cast<const char*>(std::memchr(data + in, '\n', length - in));
    const std::size_t end = lineEnd ? static_cast<std::size_t>(lineEnd - data) + 1 : length;
    std::size_t content = end - in;  // the line without its line end
    if (lineEnd) --content;
    if (content > 0 && data[in + content - 1] == '\r') --content;
    if (content == 0) break;  // the blank line: the body follows
    const bool folded = data[in] == ' ' || data[in] == '\t';
    if (!folded) {
      fieldLength = 0;
      fieldCut = false;
    }
    if (fieldCut) {
      in = end;  // the rest of a field that was cut already
      continue;
    }
    std::size_t kept = content;
    if (fieldLength + content > limit) {
      kept = limit - fieldLength;
      fieldCut = true;
      // A folded line with nothing left of it goes whole: its line end alone would end the header.
      if (kept == 0) {
        in = end;
        continue;
      }
    }
    fieldLength += kept;
    if (out != in) std::memmove(data + out, data + in, kept);
    out += kept;
    const std::size_t lineEndLength = end - (in + content);
    if (out != in + content) std::memmove(data + out, data + in + content, lineEndLength);
    out += lineEndLength;
    in = end;
  }
  if (out != in) std::memmove(data + out, data + in, length - in);
  return out + (length - in);
}

}  // namespace platform::mapi
