// The value texts of the option files: number and boolean conversions as the option loaders
// apply them, and the texts the writers produce. Stateless; any thread may call.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class COptionValues {
 public:
  // FALSE for empty text; else TRUE with the decimal value as C's wcstol (base 10) reads it:
  // leading blanks and one sign allowed, reading stops at the first other character, 0 when no
  // digit is read, the 32-bit limit when the value does not fit.
  static BOOL StringToLong(const CString& text, LONG& value);
  // The same with an unsigned 64-bit reading (_wcstoui64): a minus sign negates modulo 2^64, a
  // value that does not fit gives the largest value.
  static BOOL StringToULongLong(const CString& text, ULONGLONG& value);
  // TRUE with 1 for "TRUE" and with 0 for "FALSE", in any letter case; FALSE, |value| untouched,
  // for any other text.
  static BOOL StringToBool(const CString& text, BOOL& value);

  // "TRUE" or "FALSE".
  static const char16_t* BoolText(BOOL value) { return value ? u"TRUE" : u"FALSE"; }
  static CString ULongLongText(ULONGLONG value);
  static CString LongText(LONG value);
};
