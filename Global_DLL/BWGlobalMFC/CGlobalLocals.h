// The locale's date and time formats, read once by Initialize from the language of the keyboard
// layout (the user's locale), and the date and time texts made with them. Copies are member-wise;
// an object is only read after Initialize, so several threads may format at once.
#pragma once

#include <ctime>

#include "Platform/AFX/CTime.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/LocaleInfo.h"
#include "Platform/Win32/WinTypes.h"

class CGlobalLocals {
 public:
  // A 64-bit value above this is a FILETIME, not seconds since 1970. It is 3001-01-01 07:59:59
  // UTC: the C run time's largest 64-bit time (the last second of the year 3000 UTC) plus eight
  // hours, the time-zone margin that run time allows.
  static constexpr LONGLONG kLargestSecondsValue = 32535244799LL;

  CGlobalLocals() = default;
  virtual ~CGlobalLocals() = default;
  CGlobalLocals(const CGlobalLocals&) = default;
  CGlobalLocals& operator=(const CGlobalLocals&) = default;

  void Initialize();

  // date + " " + time (with seconds when |seconds|), in local time. Empty parts when the time
  // cannot be converted.
  CString GetDateTimeFormat(COleDateTime& date, int seconds);
  CString GetDateTimeFormat(CTime& time, int seconds);
  CString GetDateTimeFormat(DWORD secondsSince1970, int seconds);
  // |value| is seconds since 1970, or a FILETIME when above kLargestSecondsValue.
  CString GetDateTimeFormat(LONGLONG value, int seconds);
  CString GetDateFormatW(LONGLONG secondsSince1970);
  CString GetTimeFormatW(LONGLONG secondsSince1970);
  void GetDateFormatW(LONGLONG secondsSince1970, CString& out);
  void GetTimeFormatW(LONGLONG secondsSince1970, CString& out);
  // "2 Hours 5 Mins 1 Sec " (each part followed by a blank); empty for 0.
  CString GetFriendlyTimeElapsed(LONGLONG seconds);

  CString m_strLongDate;
  CString m_strTimePicture;
  CString m_strDateFormat;
  CString m_strTimeFormat;
  CString m_strTimeFormatSeconds;
  int m_bHourLeadingZero = 0;

 private:
  CString Format(const std::tm& fields, const CString& format) const;
  CString DateAndTime(const std::optional<std::tm>& fields, int seconds) const;

  LCID m_locale = LOCALE_EN_US;
};
