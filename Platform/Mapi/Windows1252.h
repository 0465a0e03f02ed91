// Windows-1252, the last default code page of 8-bit message text (MessageCodePage.h). Our own table
// rather than iconv's: Windows maps the five bytes the code page leaves undefined to C1 controls,
// where iconv refuses them.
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
