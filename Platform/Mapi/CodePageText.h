// 8-bit text of a Windows code page to and from UTF-16: what the message store does with the
// PT_STRING8 strings of a message, and what the object model does with HTML bodies and the bytes
// escaped in RTF bodies. UTF-8, UTF-16LE and Windows-1252 are converted here; every other code
// page goes through the C library's iconv ("CP932" and the like). No code-page table of our own
// beyond Windows-1252's (see Windows1252.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Win32/WinTypes.h"

namespace platform::mapi {

// True when `codePage` can be converted here (UTF-8, UTF-16LE, Windows-1252, or a code page iconv
// knows). 0 (CP_ACP) is UTF-8 on this system and counts as known.
bool IsKnownCodePage(UINT codePage);

// Bytes the code page does not define, and a sequence cut off at the end, become U+FFFD; a code
// page that is not known is read as Windows-1252.
std::u16string DecodeCodePage(std::span<const std::uint8_t> bytes, UINT codePage);

// Characters the code page cannot hold become '?'; a code page that is not known is written as
// Windows-1252. Stateful encodings (ISO-2022-JP) end in their initial state.
std::string EncodeCodePage(std::u16string_view text, UINT codePage);

}  // namespace platform::mapi
