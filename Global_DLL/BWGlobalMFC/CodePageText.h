// 8-bit text in a Windows code page to and from UTF-16, through iconv. The code page -1 (and 0,
// CP_ACP) is the system's ANSI code page, which is UTF-8 here. Windows code pages are iconv's
// "CP<n>" forms, with the ISO and Unicode pages by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// Decodes |bytes|. Bytes that are no character of the page become U+FFFD. An incomplete
// character at the very end is left out and its length returned in |incompleteTail| (when given).
// nullopt for an unknown code page.
std::optional<std::u16string> DecodeCodePage(std::string_view bytes, UINT codePage,
                                             std::size_t* incompleteTail = nullptr);
// Encodes |text|; characters the page cannot hold become '?'. nullopt for an unknown code page.
std::optional<std::string> EncodeCodePage(std::u16string_view text, UINT codePage);

}  // namespace BWGlobalMFC
