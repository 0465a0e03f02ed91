// Text of MIME parts in their declared charset, turned into UTF-16 through GMime's charset
// conversion (its alias table over iconv), and the Windows code page a charset stands for (the
// number kept in PR_INTERNET_CPID beside an HTML body).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::mapi {

// `bytes` read as `charset`. Never fails: a byte sequence the charset does not define, or a
// sequence cut off at the end, becomes U+FFFD and the rest is still read. An empty or unknown
// charset reads the bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
std::u16string DecodeCharset(std::span<const std::uint8_t> bytes, std::string_view charset);

// The Windows code page of a charset name ("utf-8" 65001, "iso-8859-1" 28591, "windows-1252"
// 1252, ...); nullopt for a charset without a well-known code page.
std::optional<std::uint32_t> CodePageOfCharset(std::string_view charset);

}  // namespace platform::mapi
