// Global data and converters.
#include "Global_DLL/BWGlobalMFC/CBWGlobalFunc.h"

namespace BWGlobalMFC {

// Holds the one shared set of display words and locale formats, and converts small values to and
// from text or other widths. Constructing the object runs Init, so the words are set before its
// first use through a finished object. The converters do not touch this data.
CBWGlobalFunc g_GlobalData;

CBWGlobalFunc::CBWGlobalFunc() { Init(); }

CBWGlobalFunc::~CBWGlobalFunc() = default;

void CBWGlobalFunc::Init() {
  m_strMin = u"Min";
  m_strMins = u"Mins";
  m_strHours = u"Hours";
  m_strHour = u"Hour";
  m_strSec = u"Sec";
  m_strSecs = u"Secs";
  m_strCopy = u"Copy";
  m_strOf = u"of";
  m_GlobalLocals.Initialize();
}

CString BOOL_TO_S(int value) { return CString(value != 0 ? u"TRUE" : u"FALSE"); }

BOOL S_TO_BOOL(const CString& text, int& out) {
  if (text.CompareNoCase(u"TRUE") == 0) {
    out = 1;
    return TRUE;
  }
  if (text.CompareNoCase(u"FALSE") == 0) {
    out = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL S_TO_INT(const CString& text, int& out) {
  const std::u16string& s = text.str();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return FALSE;
  // Unsigned arithmetic makes the overflow well defined: "4294967297" gives 1. The sign is applied
  // last, also by wrapping.
  std::uint32_t value = 0;  // wraps as the system's conversion does
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = value * 10 + (s[i] - u'0');
  out = static_cast<int>(negative ? 0u - value : value);
  return TRUE;
}

ULONGLONG BWMakeUnsignedInt64(DWORD high, DWORD low) {
  return (static_cast<ULONGLONG>(high) << 32) | low;
}

void BWSplitUnsignedInt64(const ULONGLONG& value, DWORD& high, DWORD& low) {
  high = static_cast<DWORD>(value >> 32);
  low = static_cast<DWORD>(value & 0xFFFFFFFFu);
}

LONGLONG GetModifiedDateTime(ULONGLONG value) { return static_cast<LONGLONG>(value); }

DWORD BWHourToSecs(DWORD hours) { return hours * 3600u; }

// 49710 days are the most that fit into 32 bits; 49711 wrap to 63104 seconds.
DWORD BWDaysToSecs(DWORD days) { return days * 86400u; }

}  // namespace BWGlobalMFC
