// Stands in for FormatMessageW with FORMAT_MESSAGE_FROM_SYSTEM: the Windows texts of the system
// error numbers that this platform layer sets (FileSystem.h, FileHandle.h, Registry.h ...), each
// ending with CR LF as Windows writes them. Inserts are never expanded; message tables of modules
// and FORMAT_MESSAGE_FROM_STRING are not provided (0 with ERROR_INVALID_PARAMETER).
#pragma once

#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD MAKELANGID(WORD primary, WORD sub) {
  return static_cast<WORD>((sub << 10) | primary);
}

using HLOCAL = void*;

// The text's length in characters without the terminator; 0 with ERROR_MR_MID_NOT_FOUND when the
// system has no text for |messageId|, ERROR_INSUFFICIENT_BUFFER when |size| is too small. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, |buffer| is taken as an LPWSTR* that receives a block to free
// with LocalFree.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);
// Frees a block that FormatMessageW allocated; returns null.
HLOCAL LocalFree(HLOCAL block);
