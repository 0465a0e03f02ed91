// CUtility: web links and hexadecimal texts.
#include "Common/Utility/CUtility.h"

namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

// Source 3 and link 7 give "?linkid=7&SrcID=3" after the base. pszExtra is appended as it is, so
// it must already be in query form.
CString CUtility::GetWebLink(const char16_t* pszBase, int nSourceID, int nLinkID,
                             const char16_t* pszExtra) {
  CString link;
  if (pszExtra && *pszExtra) {
    link.Format(u"%s?linkid=%d&SrcID=%d&%s", pszBase, nLinkID, nSourceID, pszExtra);
  } else {
    link.Format(u"%s?linkid=%d&SrcID=%d", pszBase, nLinkID, nSourceID);
  }
  return link;
}

CString CUtility::BinToHexString(const BYTE* pBytes, ULONG cb) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  CString hex;
  for (ULONG i = 0; pBytes && i < cb; ++i) {
    hex += kDigits[pBytes[i] >> 4];
    hex += kDigits[pBytes[i] & 0xF];
  }
  return hex;
}

// Writes a byte only when its second digit is reached and valid: "1F2" with cb 2 sets the first
// byte to 0x1F and leaves the second as the caller had it.
void CUtility::HexStringToBin(const char16_t* pszHex, BYTE* pBytes, ULONG cb) {
  if (!pszHex || !pBytes) return;
  int previous = 0;
  // Positions are fixed: a non-digit is skipped without shifting the pairs.
  for (ULONG pos = 0; pos < 2 * cb && pszHex[pos]; ++pos) {
    const int value = HexValue(pszHex[pos]);
    if (value < 0) continue;
    if (pos % 2 == 1) {
      pBytes[pos / 2] = static_cast<BYTE>(previous * 16 + value);
    } else {
      previous = value;
    }
  }
}

// Four digits make one UTF-16 unit, low byte first: "4100" gives 0x0041, "A". Fewer than four
// digits at the end are dropped.
CString CUtility::HexToText16(const char16_t* pszHex) {
  CString text;
  const CString hex(pszHex);
  for (int i = 0; i + 4 <= hex.GetLength(); i += 4) {
    // Zeroed because HexStringToBin may leave a byte unwritten.
    BYTE unit[2] = {0, 0};
    HexStringToBin(hex.Mid(i, 4), unit, 2);
    text += static_cast<char16_t>(unit[0] | (unit[1] << 8));
  }
  return text;
}

// Each byte becomes the character of the same number, with no code page: "E9" gives U+00E9.
CString CUtility::HexToText8(const char16_t* pszHex) {
  CString text;
  const CString hex(pszHex);
  for (int i = 0; i + 2 <= hex.GetLength(); i += 2) {
    BYTE value = 0;
    HexStringToBin(hex.Mid(i, 2), &value, 1);
    text += static_cast<char16_t>(value);
  }
  return text;
}
