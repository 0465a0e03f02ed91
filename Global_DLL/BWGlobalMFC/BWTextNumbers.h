// Text and number helpers: type names, size texts, version strings, a password-strength
// estimate, an e-mail syntax test, an ANSI round-trip test, hash-table sizes, buffer sizes and
// memory sizes.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// The type name a file list shows for |path| ("Text Document", "File folder", "ZIP File" ...);
// the file need not exist.
CString GetMIMEType(LPCWSTR path, BOOL bFolder);
// "1.50 KB", "5 Bytes", "2.00 GB" (limits strict: 1024 bytes stay "1024 Bytes").
CString BWConvertSizeToSmartString(ULONGLONG bytes);
// "1.5 GB" -> 1610612736; 0 when the text holds no number or no unit.
ULONGLONG ConvertStringSizeToDWordLong(const CString& text);
// Three numbers separated by "." (ParseVersionString) or "," (ParseVersionString1); TRUE when
// three parts were read. The separators in |text| are overwritten by the splitting.
BOOL ParseVersionString(LPWSTR text, DWORD& a, DWORD& b, DWORD& c);
BOOL ParseVersionString1(LPWSTR text, DWORD& a, DWORD& b, DWORD& c);
// Estimated strength in bits; repeated characters and repeated steps between neighbours count
// less.
int EstimatePasswordBits(LPCWSTR password);
bool IsValidEmailAddressSyntax(LPCWSTR address);
// TRUE when |text| does not survive the ANSI code page and back.
BOOL BWIsUnicodeChar(const CString& text);
// The first table size above n (+ extraPercent % of n); 2147483647 at the top.
int Get_Prime(int n, BYTE extraPercent);
// The smallest multiple of 96 from |size| to size + 399; |size| when there is none.
UINT AdjestBuffer_16_24_32(UINT size);
ULONGLONG GetPhysicalRamSize();
// 32 MB with up to 48 MB of memory, else memory less 16 MB.
ULONGLONG GetMaxRamSizeForProgram();

// The rule of GetMaxRamSizeForProgram for a given amount of physical memory.
constexpr ULONGLONG MaxRamSizeForPhysical(ULONGLONG physical) {
  return physical <= 0x3000000ULL ? 0x2000000ULL : physical - 0x1000000ULL;
}

}  // namespace BWGlobalMFC
