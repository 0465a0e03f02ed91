// Locale formats and the texts made with them.
#include "Global_DLL/BWGlobalMFC/CGlobalLocals.h"

#include "Global_DLL/BWGlobalMFC/CBWGlobalFunc.h"
#include "Global_DLL/BWGlobalMFC/LocaleTimeText.h"
#include "Platform/Win32/TimeForms.h"

namespace {

// Reads the date and time pictures of the keyboard language's locale, turns them into run-time
// format strings and formats times with them. Initialize must run first, since the formats are
// empty until then. COleDateTime, CTime, seconds and FILETIME values all end up as a std::tm,
// which Format turns into text. GetFriendlyTimeElapsed stands apart: it uses the words held in
// g_GlobalData and no locale format. A locale value that cannot be read comes back empty, which
// Initialize uses to detect a locale without data.
CString LocaleValue(LCID locale, LCTYPE type) {
  char16_t buffer[101] = {};  // pictures of up to 100 characters
  if (GetLocaleInfoW(locale, type, buffer, 101) == 0) return CString();
  return CString(buffer);
}

}  // namespace

void CGlobalLocals::Initialize() {
  // The low 16 bits of a keyboard layout handle are the language identifier; the high bits tell
  // the layout and do not belong in an LCID. A handle of 0x04070407 gives 0x0407.
  m_locale = static_cast<LCID>(reinterpret_cast<ULONG_PTR>(GetKeyboardLayout(0)) & 0xFFFF);
  m_strTimePicture = LocaleValue(m_locale, LOCALE_STIMEFORMAT);
  m_strLongDate = LocaleValue(m_locale, LOCALE_SLONGDATE);
  // Only "0" turns the leading zero off; an empty answer counts as 1.
  m_bHourLeadingZero = LocaleValue(m_locale, LOCALE_ITLZERO) == u"0" ? 0 : 1;
  CString shortDate = LocaleValue(m_locale, LOCALE_SSHORTDATE);
  // When either picture is missing all the values are replaced together, so the texts do not mix
  // two locales.
  if (m_strTimePicture.IsEmpty() || shortDate.IsEmpty()) {
    // No data for the locale: US English, as on a system without a locale set.
    m_locale = LOCALE_EN_US;
    m_strTimePicture = u"h:mm:ss tt";
    m_strLongDate = u"dddd, MMMM d, yyyy";
    m_bHourLeadingZero = 0;
    shortDate = u"M/d/yyyy";
  }
  // Comes after the fallback, because the formats are derived from pictures it may just have
  // replaced.
  m_strDateFormat = BWGlobalMFC::ShortDatePictureToFormat(shortDate);
  BWGlobalMFC::TimePictureToFormats(m_strTimePicture, m_strTimeFormat, m_strTimeFormatSeconds);
}

CString CGlobalLocals::Format(const std::tm& fields, const CString& format) const {
  CString text(
      platform::FormatTimeForms(fields, format.str(), m_locale).value_or(std::u16string()));
  return text.GetLength() > 128 ? CString() : text;  // the run time's 128-character buffer
}

CString CGlobalLocals::DateAndTime(const std::optional<std::tm>& fields, int seconds) const {
  if (!fields) return CString(u" ");
  return Format(*fields, m_strDateFormat) + u" " +
         Format(*fields, seconds ? m_strTimeFormatSeconds : m_strTimeFormat);
}

CString CGlobalLocals::GetDateTimeFormat(COleDateTime& date, int seconds) {
  return DateAndTime(date.GetTm(), seconds);
}

CString CGlobalLocals::GetDateTimeFormat(CTime& time, int seconds) {
  return DateAndTime(time.GetLocalTm(), seconds);
}

CString CGlobalLocals::GetDateTimeFormat(DWORD secondsSince1970, int seconds) {
  CTime time(static_cast<std::time_t>(secondsSince1970));
  return GetDateTimeFormat(time, seconds);
}

CString CGlobalLocals::GetDateTimeFormat(LONGLONG value, int seconds) {
  // FILETIME counts 100-nanosecond ticks since 1601, so 1970 is already 116444736000000000, far
  // above the limit.
  if (value > kLargestSecondsValue) {
    FILETIME fileTime = platform::TicksToFileTime(static_cast<ULONGLONG>(value));
    CTime time(fileTime);
    return GetDateTimeFormat(time, seconds);
  }
  CTime time(static_cast<std::time_t>(value));
  return GetDateTimeFormat(time, seconds);
}

CString CGlobalLocals::GetDateFormatW(LONGLONG secondsSince1970) {
  auto fields = CTime(static_cast<std::time_t>(secondsSince1970)).GetLocalTm();
  return fields ? Format(*fields, m_strDateFormat) : CString();
}

CString CGlobalLocals::GetTimeFormatW(LONGLONG secondsSince1970) {
  auto fields = CTime(static_cast<std::time_t>(secondsSince1970)).GetLocalTm();
  return fields ? Format(*fields, m_strTimeFormat) : CString();
}

void CGlobalLocals::GetDateFormatW(LONGLONG secondsSince1970, CString& out) {
  out = GetDateFormatW(secondsSince1970);
}

void CGlobalLocals::GetTimeFormatW(LONGLONG secondsSince1970, CString& out) {
  out = GetTimeFormatW(secondsSince1970);
}

CString CGlobalLocals::GetFriendlyTimeElapsed(LONGLONG seconds) {
  const BWGlobalMFC::CBWGlobalFunc& words = BWGlobalMFC::g_GlobalData;
  CString text;
  LONGLONG hours = seconds / 3600;
  // For 7501 seconds: 7501 / 3600 = 2 hours, 125 - 120 = 5 minutes, 7501 - 7500 = 1 second.
  LONGLONG minutes = seconds / 60 - hours * 60;
  LONGLONG secs = seconds - (seconds / 60) * 60;
  auto part = [&](LONGLONG value, const CString& one, const CString& many) {
    // Parts of 0 are left out, so 3600 gives only the hour; a negative total gives an empty text.
    if (value <= 0) return;
    text.AppendFormat(u"%d %s ", static_cast<int>(value), value == 1 ? one : many);
  };
  part(hours, words.m_strHour, words.m_strHours);
  part(minutes, words.m_strMin, words.m_strMins);
  part(secs, words.m_strSec, words.m_strSecs);
  return text;
}
