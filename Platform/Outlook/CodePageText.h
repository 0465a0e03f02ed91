// 8-bit text of a given Windows code page turned into UTF-16 for the object model stand-in (HTML
// bodies and the bytes escaped in RTF bodies): UTF-8, UTF-16LE and Windows-1252 directly, other
// code pages through the C library's iconv ("CP932" and the like). Bytes a code page does not
// define become U+FFFD; a code page iconv does not know is read as Windows-1252.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Platform/Win32/WinTypes.h"

namespace platform::outlook {

std::u16string DecodeCodePage(std::span<const std::uint8_t> bytes, UINT codePage);

}  // namespace platform::outlook
