// Text and number helpers.
#include "Global_DLL/BWGlobalMFC/BWTextNumbers.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Global_DLL/BWGlobalMFC/CodePageText.h"
#include "Platform/Win32/MemoryStatus.h"

namespace BWGlobalMFC {

namespace {

// Turns sizes, versions, file names, passwords and addresses into the values or verdicts that
// callers show or test. The functions keep no state between calls, and this constant table serves
// Get_Prime alone. The two version parsers differ only in the separator they hand to ParseVersion,
// and the address test takes its character set from IsEmailCharacter. The memory limit is worked
// out from what GetPhysicalRamSize returns.
constexpr int kPrimes[] = {
    1,        2,        3,        7,         13,        31,        61,         127,
    251,      509,      1021,     2039,      4093,      8191,      16381,      32749,
    65521,    131071,   262139,   524287,    1048573,   2097143,   4194301,    8388593,
    16777213, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789, 2147483647};

// The text must be writable. Runs of separators count as one, so "5..10.2" gives 5, 10 and 2, and
// anything after the third part is ignored. With fewer parts the result is FALSE, but the numbers
// found so far have already been stored: "5.10" sets a and b and leaves c alone.
BOOL ParseVersion(LPWSTR text, char16_t separator, DWORD& a, DWORD& b, DWORD& c) {
  if (text == nullptr) return FALSE;
  DWORD* parts[] = {&a, &b, &c};
  int found = 0;
  char16_t* p = text;
  while (found < 3) {
    while (*p == separator) ++p;
    if (*p == 0) break;
    char16_t* start = p;
    while (*p != 0 && *p != separator) ++p;
    bool more = *p != 0;
    *p = 0;  // the splitting writes into the text, as a tokenizer does
    std::string digits(start, p);
    *parts[found++] = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
    if (!more) break;
    ++p;
  }
  return found == 3 ? TRUE : FALSE;
}

// From U+00C0 upwards everything passes except the multiplication sign U+00D7 and the division
// sign U+00F7, so accented letters need no table.
bool IsEmailCharacter(char16_t c) {
  bool asciiAlnum =
      (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  bool letter = c >= 0x00C0 && c != 0x00D7 && c != 0x00F7;
  return asciiAlnum || letter || c == u'@' || c == u'-' || c == u'.' || c == u'_';
}

}  // namespace

CString GetMIMEType(LPCWSTR path, BOOL bFolder) {
  if (bFolder) return CString(u"File folder");
  CString name(path);
  int dot = ExtensionDot(name);
  // A name that ends in its dot has no extension to show, so it is treated like one without a dot.
  if (dot < 0 || dot == name.GetLength() - 1) return CString(u"File");
  CString extension = name.Mid(dot + 1);
  struct Known {
    const char16_t* extension;
    const char16_t* type;
  };
  static constexpr Known kKnown[] = {{u"txt", u"Text Document"},
                                     {u"htm", u"HTML Document"},
                                     {u"html", u"HTML Document"},
                                     {u"xml", u"XML Document"},
                                     {u"msg", u"Outlook Item"},
                                     {u"eml", u"E-mail Message"},
                                     {u"zip", u"Compressed (zipped) Folder"},
                                     {u"pdf", u"PDF Document"},
                                     {u"jpg", u"JPEG image"},
                                     {u"jpeg", u"JPEG image"},
                                     {u"png", u"PNG image"},
                                     {u"gif", u"GIF image"},
                                     {u"bmp", u"Bitmap image"},
                                     {u"log", u"Text Document"},
                                     {u"reg", u"Registration Entries"},
                                     {u"ini", u"Configuration settings"}};
  for (const Known& known : kKnown) {
    if (extension.CompareNoCase(known.extension) == 0) return CString(known.type);
  }
  // An extension outside the table names itself: "data.xyz" gives "XYZ File".
  extension.MakeUpper();
  return extension + u" File";
}

CString BWConvertSizeToSmartString(ULONGLONG bytes) {
  CString text;
  // The strict comparison keeps an exact limit in the smaller unit: 1048576 bytes give "1024.00
  // KB", and 1536 bytes give "1.50 KB".
  if (bytes > 0x40000000ULL) {
    text.Format(u"%.2f GB", static_cast<double>(bytes) / 1073741824.0);
  } else if (bytes > 0x100000ULL) {
    text.Format(u"%.2f MB", static_cast<double>(bytes) / 1048576.0);
  } else if (bytes > 1024ULL) {
    text.Format(u"%.2f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    // At most 1024 arrives here, so the cast to int loses nothing.
    text.Format(u"%d Bytes", static_cast<int>(bytes));
  }
  return text;
}

// Only the leading run of digits and dots is the number, while the unit is searched for anywhere
// in the text. Texts from BWConvertSizeToSmartString do not come back exactly, since they are
// rounded: 1500 bytes become "1.46 KB", which reads as 1495.
ULONGLONG ConvertStringSizeToDWordLong(const CString& text) {
  CString trimmed = text;
  trimmed.Trim(u' ');
  CString number = trimmed.SpanIncluding(u"1234567890.");
  double value = std::strtod(number.ToUtf8().c_str(), nullptr);
  if (value == 0) return 0;
  CString upper = trimmed;
  upper.MakeUpper();
  double factor = 0;
  if (upper.Find(u"GB") >= 0) {
    factor = 1024.0 * 1024.0 * 1024.0;
  } else if (upper.Find(u"MB") >= 0) {
    factor = 1024.0 * 1024.0;
  } else if (upper.Find(u"KB") >= 0) {
    factor = 1024.0;
  } else if (upper.Find(u"BYTES") >= 0 || upper.Find(u"BYTE") >= 0) {
    factor = 1.0;
  }
  return static_cast<ULONGLONG>(value * factor);
}

BOOL ParseVersionString(LPWSTR text, DWORD& a, DWORD& b, DWORD& c) {
  return ParseVersion(text, u'.', a, b, c);
}

BOOL ParseVersionString1(LPWSTR text, DWORD& a, DWORD& b, DWORD& c) {
  return ParseVersion(text, u',', a, b, c);
}

// The result is log2 of the alphabet size times an effective length. For "abc" the alphabet is 26;
// a and b weigh 1, and c weighs 0.5 because the step of +1 occurs a second time, so 4.70 * 2.5 =
// 11.75 is rounded up to 12.
int EstimatePasswordBits(LPCWSTR password) {
  if (password == nullptr || *password == 0) return 0;
  enum Class { Control, Upper, Lower, Digit, Simple, Other, High, kClasses };
  // The entries follow the order of Class, so a new class needs its number at the same position
  // and must stand before kClasses.
  static constexpr int kAdds[kClasses] = {60, 26, 26, 10, 16, 17, 112};
  bool seen[kClasses] = {};
  std::map<int, int> differences;
  std::map<char16_t, int> characters;
  double effectiveLength = 0;
  for (const char16_t* p = password; *p != 0; ++p) {
    char16_t c = *p;
    Class kind = c < 32                ? Control
                 : c >= 65 && c <= 90  ? Upper
                 : c >= 97 && c <= 122 ? Lower
                 : c >= 48 && c <= 57  ? Digit
                 : c >= 32 && c <= 47  ? Simple
                 : c > 126             ? High
                                       : Other;
    seen[kind] = true;
    double weight = 1.0;
    if (p != password) {
      int count = ++differences[static_cast<int>(c) - static_cast<int>(p[-1])];
      if (count > 1) weight = 1.0 / count;
    }
    int repeats = ++characters[c];
    // Both reductions multiply: a character seen for the third time after a step seen for the
    // second time weighs 1/2 * 1/3.
    if (repeats > 1) weight /= repeats;
    effectiveLength += weight;
  }
  int alphabet = 0;
  for (int kind = 0; kind < kClasses; ++kind) alphabet += seen[kind] ? kAdds[kind] : 0;
  if (alphabet == 0) return 0;
  return static_cast<int>(std::ceil(std::log2(alphabet) * effectiveLength));
}

bool IsValidEmailAddressSyntax(LPCWSTR address) {
  if (address == nullptr) return false;
  std::u16string_view text(address);
  // This loop checks each character with its right-hand neighbour; the tests after it need the
  // whole text.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (!IsEmailCharacter(c)) return false;
    bool last = i + 1 == text.size();
    char16_t next = last ? 0 : text[i + 1];
    if (c == u'@' && (last || next == u'.' || next == u'-')) return false;
    if (c == u'-' && (last || next == u'.')) return false;
    if (c == u'.' && (last || next == u'-' || next == u'.')) return false;
    if (c == u'_' && last) return false;
  }
  std::size_t at = text.rfind(u'@');
  std::size_t dot = text.rfind(u'.');
  if (text.size() < 6 || at == std::u16string_view::npos || at == 0) return false;
  if (dot == std::u16string_view::npos || dot < at) return false;
  return text.size() - dot - 1 >= 2 && text.size() - at <= 68;
}

BOOL BWIsUnicodeChar(const CString& text) {
  auto bytes = EncodeCodePage(text.str(), static_cast<UINT>(-1));
  if (!bytes) return TRUE;
  auto back = DecodeCodePage(*bytes, static_cast<UINT>(-1));
  // A failed conversion counts as not surviving, and the comparison also catches a character that
  // was replaced by another on the way.
  return !back || *back != text.str() ? TRUE : FALSE;
}

int Get_Prime(int n, BYTE extraPercent) {
  // In 64 bits: n plus its percentage may pass the largest int.
  long long target = n;
  if (extraPercent > 0) target += static_cast<long long>(n) * extraPercent / 100;
  // The first match is the smallest only because the table ascends. For n = 100 and 20 percent the
  // target is 120 and the result 127; the comparison is strict, so a target of 127 gives 251.
  for (int prime : kPrimes) {
    if (prime > target) return prime;
  }
  return 2147483647;
}

UINT AdjestBuffer_16_24_32(UINT size) {
  // 96 is the least common multiple of 16, 24 and 32, so the result divides evenly by each: 100
  // becomes 192, and 192 stays. The 64-bit counter cannot wrap near the top, where sizes above
  // 4294967232 are returned as given.
  for (ULONGLONG candidate = size; candidate <= static_cast<ULONGLONG>(size) + 399; ++candidate) {
    if (candidate % 96 == 0 && candidate <= 0xFFFFFFFFULL) return static_cast<UINT>(candidate);
  }
  return size;
}

ULONGLONG GetPhysicalRamSize() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires the structure's size to be set before the call.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

// If the memory query fails, the 0 it gives falls under the lower limit and the result is 32 MB.
ULONGLONG GetMaxRamSizeForProgram() { return MaxRamSizeForPhysical(GetPhysicalRamSize()); }

}  // namespace BWGlobalMFC
