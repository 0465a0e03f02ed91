// COptionValues: the conversions of the option files' value texts.
#include "Common/Options/OptionValues.h"

#include <cstdint>
#include <limits>

namespace {

// The blanks C's wide-character readers skip (iswspace in the C locale).
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Result of one scan. |magnitude| is the value without its sign and means nothing once |overflow|
// is set, so callers test |overflow| first.
struct Digits {
  bool negative = false;
  bool overflow = false;
  std::uint64_t magnitude = 0;
};

// Blanks, an optional sign, then decimal digits up to the first other character.
Digits ReadDigits(const CString& text, std::uint64_t limit) {
  Digits d;
  const std::u16string& s = text.str();
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // Only one sign is taken: in "--5" the scan stops at the second minus and the magnitude stays 0.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) d.negative = s[i++] == u'-';
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    const unsigned digit = s[i] - u'0';
    // Tests before multiplying, so the sum itself can never wrap. With limit 2147483648 and
    // magnitude 214748364, digit 8 passes, as (limit - 8) / 10 is 214748364, but digit 9 gives
    // 214748363 and overflows. |limit| must be at least 9, or the subtraction would wrap.
    if (d.overflow || d.magnitude > (limit - digit) / 10) {
      d.overflow = true;
      continue;
    }
    d.magnitude = d.magnitude * 10 + digit;
  }
  return d;
}

}  // namespace

BOOL COptionValues::StringToLong(const CString& text, LONG& value) {
  if (text.IsEmpty()) return FALSE;
  // LONG is 32 bits on the platform the files come from.
  constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 31;
  // The limit is 2^31, one more than the largest LONG, so that "-2147483648" is read exactly. The
  // positive "2147483648" passes the scan too and is cut to 2147483647 below.
  const Digits d = ReadDigits(text, kMaxMagnitude);
  if (d.negative) {
    // Negated in 64 bits, because 2^31 has no positive 32-bit form.
    value = d.overflow ? std::numeric_limits<std::int32_t>::min()
                       : static_cast<LONG>(-static_cast<std::int64_t>(d.magnitude));
  } else {
    value = (d.overflow ||
             d.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                ? std::numeric_limits<std::int32_t>::max()
                : static_cast<LONG>(d.magnitude);
  }
  return TRUE;
}

BOOL COptionValues::StringToULongLong(const CString& text, ULONGLONG& value) {
  // Only empty text fails; "abc" or a lone blank succeeds with 0.
  if (text.IsEmpty()) return FALSE;
  const Digits d = ReadDigits(text, std::numeric_limits<std::uint64_t>::max());
  if (d.overflow) {
    value = std::numeric_limits<ULONGLONG>::max();
  } else {
    // "-1" gives 18446744073709551615. The overflow case above ignores the sign.
    value = d.negative ? static_cast<ULONGLONG>(0) - d.magnitude : d.magnitude;
  }
  return TRUE;
}

BOOL COptionValues::StringToBool(const CString& text, BOOL& value) {
  // The whole text must match, so "1" or "TRUE" followed by a blank is refused.
  if (text.CompareNoCase(u"TRUE") == 0) {
    value = TRUE;
    return TRUE;
  }
  if (text.CompareNoCase(u"FALSE") == 0) {
    value = FALSE;
    return TRUE;
  }
  return FALSE;
}

CString COptionValues::ULongLongText(ULONGLONG value) {
  CString text;
  text.Format(u"%I64u", value);
  return text;
}

CString COptionValues::LongText(LONG value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}
