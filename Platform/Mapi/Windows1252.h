// The 8-bit text of PT_STRING8 properties. Message files of the mail client store their 8-bit
// strings in the sender's Windows code page; this layer reads and writes them as Windows-1252, the
// code page of the corpus's non-Unicode messages, rather than guessing per message.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform::mapi {

// Every byte maps to one UTF-16 unit; the five bytes undefined in Windows-1252 map to the C1
// control of the same value, as Windows does.
std::u16string DecodeWindows1252(std::span<const std::uint8_t> bytes);
// Units outside Windows-1252 become '?'.
std::string EncodeWindows1252(std::u16string_view text);

}  // namespace platform::mapi
