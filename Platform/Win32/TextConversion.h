// Stands in for the Windows text conversions (WideCharToMultiByte, MultiByteToWideChar) between
// UTF-16 and 8-bit text. The "ANSI code page" is UTF-8 here: CP_ACP and CP_UTF8 behave alike.
// Invalid input is never decoded into garbage: the strict forms reject it, the lenient forms
// replace each bad sequence or lone surrogate with U+FFFD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Win32/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

namespace platform {

// UTF-16 to UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; stray, overlong, truncated and out-of-range sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Strict forms: nullopt for any invalid input.
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);

// Length of a zero-terminated UTF-16 text in code units.
std::size_t StrLen16(const char16_t* text);

}  // namespace platform

// Win32 shapes. A source length of -1 takes the text up to and including its terminator. With a
// destination size of 0 the call returns the size needed; a destination too small fails with 0 and
// ERROR_INSUFFICIENT_BUFFER. Any code page other than CP_ACP/CP_UTF8 fails with
// ERROR_INVALID_PARAMETER. Default characters are not supported (must be null).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR target,
                        int targetSize, LPCSTR defaultChar, BOOL* usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR target,
                        int targetSize);
