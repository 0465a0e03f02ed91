// The library's global data (the words of its texts and the locale formats) and the small value
// converters. g_GlobalData is built when the library is loaded and is only read afterwards.
#pragma once

#include "Global_DLL/BWGlobalMFC/CGlobalLocals.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

class CBWGlobalFunc {
 public:
  // Runs Init.
  CBWGlobalFunc();
  ~CBWGlobalFunc();
  CBWGlobalFunc(const CBWGlobalFunc&) = default;
  CBWGlobalFunc& operator=(const CBWGlobalFunc&) = default;

  // Sets the words and reads the locale formats again.
  void Init();

  // Words of the elapsed-time texts and of the "Copy of" names.
  CString m_strMin;
  CString m_strMins;
  CString m_strHours;
  CString m_strHour;
  CString m_strSec;
  CString m_strSecs;
  CString m_strCopy;
  CString m_strOf;
  CGlobalLocals m_GlobalLocals;
};

extern CBWGlobalFunc g_GlobalData;

// "TRUE" for any non-zero value, else "FALSE".
CString BOOL_TO_S(int value);
// "TRUE"/"FALSE" in any case set |out| to 1/0 and give TRUE; anything else gives FALSE and leaves
// |out| unchanged.
BOOL S_TO_BOOL(const CString& text, int& out);
// A decimal integer with optional blanks before it and an optional sign; text after the digits is
// ignored. FALSE (out unchanged) when no digit comes first.
BOOL S_TO_INT(const CString& text, int& out);
ULONGLONG BWMakeUnsignedInt64(DWORD high, DWORD low);
void BWSplitUnsignedInt64(const ULONGLONG& value, DWORD& high, DWORD& low);
LONGLONG GetModifiedDateTime(ULONGLONG value);
// 32-bit products that wrap, as the callers expect.
DWORD BWHourToSecs(DWORD hours);
DWORD BWDaysToSecs(DWORD days);

}  // namespace BWGlobalMFC
