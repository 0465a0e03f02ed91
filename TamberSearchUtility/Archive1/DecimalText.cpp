// The version-1 decimal texts.
#include "TamberSearchUtility/Archive1/DecimalText.h"

namespace archive1 {

namespace {

// The nineteenth digit could overflow: the signed 64-bit maximum has 19 digits but is smaller than
// nineteen nines.
constexpr int kMaxDigits = 18;  // always fits a signed 64-bit value

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

}  // namespace

ULONGLONG ParseUnsignedText(const char16_t* pszText) {
  ULONGLONG value = 0;
  int digits = 0;
  for (const char16_t* p = pszText ? pszText : u""; IsDigit(*p) && digits < 20; ++p, ++digits) {
    value = value * 10 + static_cast<ULONGLONG>(*p - u'0');
  }
  return value;
}

LONGLONG ParseSignedText(const char16_t* pszText) {
  const char16_t* p = pszText ? pszText : u"";
  const bool negative = *p == u'-';
  if (negative) ++p;
  LONGLONG value = 0;
  // The sign is not counted as a digit. "-12x" gives -12, and a lone "-" gives 0.
  for (int digits = 0; IsDigit(*p) && digits < kMaxDigits; ++p, ++digits) {
    value = value * 10 + (*p - u'0');
  }
  return negative ? -value : value;
}

int ParseFlagsText(const char16_t* pszText) {
  // Narrowing through unsigned keeps the low 32 bits, so "2147483648" and "-2147483648" give the
  // same flags.
  return static_cast<int>(static_cast<unsigned int>(ParseSignedText(pszText)));
}

bool IsDecimalName(const char16_t* pszText) {
  if (pszText == nullptr || *pszText == u'\0') return false;
  int digits = 0;
  for (const char16_t* p = pszText; *p; ++p) {
    // A sign or blank is refused here, unlike in the parsers.
    if (!IsDigit(*p) || ++digits > kMaxDigits) return false;
  }
  return true;
}

}  // namespace archive1
