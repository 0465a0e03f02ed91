// Locale pictures and names from ICU (uloc, udat).
#include "Platform/Win32/LocaleInfo.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

struct DateFormatCloser {
  void operator()(UDateFormat* format) const { udat_close(format); }
};
using DateFormatHolder = std::unique_ptr<UDateFormat, DateFormatCloser>;

// The script a POSIX modifier names ("sr_RS@latin"); nothing for the other modifiers ("@euro").
std::string_view ScriptOfModifier(std::string_view modifier) {
  static constexpr std::pair<std::string_view, std::string_view> kScripts[] = {
      {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}};
  for (const auto& [name, script] : kScripts) {
    if (modifier == name) return script;
  }
  return {};
}

// "de_DE.UTF-8@euro" -> "de_DE"; "sr_RS.UTF-8@latin" -> "sr_Latn_RS", so that the names are
// written in the script the user chose; "C", "POSIX" and "" -> nothing.
std::string PosixToIcuName(std::string_view posix) {
  std::string_view modifier;
  if (std::size_t at = posix.find('@'); at != std::string_view::npos) {
    modifier = posix.substr(at + 1);
    modifier = modifier.substr(0, modifier.find('.'));
  }
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return {};
  std::string name(posix);
  if (std::string_view script = ScriptOfModifier(modifier); !script.empty()) {
    name.insert(std::min(name.find('_'), name.size()), "_" + std::string(script));
  }
  return name;
}

// ICU's id for a locale's pictures and names: always with the Gregorian calendar, whatever the
// locale's own one, because the days, months and years written into the pictures are Gregorian
// ones; a Hijri month name beside a Gregorian day and year would name a different date.
std::string GregorianId(const std::string& locale) {
  char id[ULOC_FULLNAME_CAPACITY] = {};
  if (locale.size() >= sizeof id) return locale;
  locale.copy(id, locale.size());
  UErrorCode status = U_ZERO_ERROR;
  uloc_setKeywordValue("calendar", "gregorian", id, sizeof id, &status);
  return U_SUCCESS(status) ? std::string(id) : locale;
}

std::optional<std::string> LocaleNameOf(LCID locale) {
  // The user's own id (the keyboard layout's language) means the user's locale, whatever name the
  // table gives back for it: "en_DK" has only the id of neutral English, and the table would
  // answer "en" with the pictures of the United States.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0 ||
      locale == LOCALE_CUSTOM_DEFAULT || locale == GetUserDefaultLCID()) {
    return platform::UserLocaleName();
  }
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &status);
  if (U_FAILURE(status) || length <= 0) return std::nullopt;
  return std::string(name, static_cast<std::size_t>(length));
}

DateFormatHolder OpenFormat(const std::string& locale, UDateFormatStyle time,
                            UDateFormatStyle date) {
  UErrorCode status = U_ZERO_ERROR;
  DateFormatHolder format(
      udat_open(time, date, GregorianId(locale).c_str(), nullptr, 0, nullptr, 0, &status));
  if (U_FAILURE(status)) return nullptr;
  return format;
}

std::u16string Pattern(const std::string& locale, UDateFormatStyle time, UDateFormatStyle date) {
  DateFormatHolder format = OpenFormat(locale, time, date);
  if (!format) return {};
  UChar buffer[256] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = udat_toPattern(format.get(), false, buffer, 256, &status);
  if (U_FAILURE(status) || length <= 0) return {};
  return std::u16string(buffer, static_cast<std::size_t>(std::min(length, 255)));
}

std::u16string Symbol(const std::string& locale, UDateFormatSymbolType type, int index) {
  DateFormatHolder format = OpenFormat(locale, UDAT_MEDIUM, UDAT_MEDIUM);
  if (!format) return {};
  UChar buffer[128] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = udat_getSymbols(format.get(), type, index, buffer, 128, &status);
  if (U_FAILURE(status) || length <= 0) return {};
  return std::u16string(buffer, static_cast<std::size_t>(std::min(length, 127)));
}

std::u16string TimePicture(const std::string& locale) {
  return platform::IcuPatternToPicture(Pattern(locale, UDAT_MEDIUM, UDAT_NONE), false);
}

// Windows counts the days from Monday, ICU from Sunday = 1.
int IcuWeekday(LCTYPE type, LCTYPE first) { return static_cast<int>(type - first + 1) % 7 + 1; }

std::optional<std::u16string> LocaleValue(const std::string& locale, LCTYPE type) {
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    return Symbol(locale, UDAT_STANDALONE_SHORT_MONTHS,
                  static_cast<int>(type - LOCALE_SABBREVMONTHNAME1));
  }
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    return Symbol(locale, UDAT_STANDALONE_MONTHS, static_cast<int>(type - LOCALE_SMONTHNAME1));
  }
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    return Symbol(locale, UDAT_STANDALONE_WEEKDAYS, IcuWeekday(type, LOCALE_SDAYNAME1));
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    return Symbol(locale, UDAT_STANDALONE_SHORT_WEEKDAYS, IcuWeekday(type, LOCALE_SABBREVDAYNAME1));
  }
  switch (type) {
    case LOCALE_SSHORTDATE:
      return platform::IcuPatternToPicture(Pattern(locale, UDAT_NONE, UDAT_SHORT), true);
    case LOCALE_SLONGDATE:
      return platform::IcuPatternToPicture(Pattern(locale, UDAT_NONE, UDAT_FULL), true);
    case LOCALE_STIMEFORMAT:
      return TimePicture(locale);
    case LOCALE_ITLZERO: {
      std::u16string picture = TimePicture(locale);
      bool zero = picture.find(u"hh") != std::u16string::npos ||
                  picture.find(u"HH") != std::u16string::npos;
      return std::u16string(zero ? u"1" : u"0");
    }
    case LOCALE_S1159:
      return Symbol(locale, UDAT_AM_PMS, 0);
    case LOCALE_S2359:
      return Symbol(locale, UDAT_AM_PMS, 1);
    case LOCALE_SNAME: {
      std::string name = locale;
      std::replace(name.begin(), name.end(), '_', '-');
      return std::u16string(name.begin(), name.end());
    }
    case LOCALE_IDEFAULTANSICODEPAGE:
      return std::u16string(u"65001");  // the "ANSI code page" is UTF-8 on this platform
    default:
      return std::nullopt;
  }
}

}  // namespace

namespace platform {

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == 0) continue;
    // The first variable that is set decides, as for setlocale; "C" there means the default.
    std::string name = PosixToIcuName(value);
    return name.empty() ? std::string("en_US") : name;
  }
  return "en_US";
}

std::u16string IcuPatternToPicture(std::u16string_view pattern, bool fourDigitYear) {
  std::u16string picture;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char16_t ch = pattern[i];
    if (ch == u'\'') {  // a quoted literal stays quoted, as Windows pictures quote literals
      std::size_t end = pattern.find(u'\'', i + 1);
      if (end == std::u16string_view::npos) end = pattern.size() - 1;
      picture.append(pattern.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
    auto letters = [&](char16_t letter, std::size_t count) { picture.append(count, letter); };
    switch (ch) {
      case u'y':
      case u'Y':
      case u'u':
        letters(u'y', run == 2 && !fourDigitYear ? 2 : 4);
        break;
      case u'M':
      case u'L':
        letters(u'M', std::min<std::size_t>(run, 4));
        break;
      case u'd':
        letters(u'd', std::min<std::size_t>(run, 2));
        break;
      case u'E':
      case u'c':
      case u'e':
        letters(u'd', run >= 4 ? 4 : 3);
        break;
      case u'G':
        letters(u'g', 2);
        break;
      case u'h':
      case u'K':
        letters(u'h', std::min<std::size_t>(run, 2));
        break;
      case u'H':
      case u'k':
        letters(u'H', std::min<std::size_t>(run, 2));
        break;
      case u'm':
        letters(u'm', std::min<std::size_t>(run, 2));
        break;
      case u's':
        letters(u's', std::min<std::size_t>(run, 2));
        break;
      case u'a':
      case u'b':
      case u'B':
        letters(u't', 2);
        break;
      case u'\u202F':
      case u'\u00A0':
        letters(u' ', run);
        break;
      default:
        // Fractions of seconds and time zones have no Windows picture letter.
        if (std::u16string_view(u"SAzZvVOXxQqwWDFg").find(ch) != std::u16string_view::npos) break;
        picture.append(pattern.substr(i, run));
        break;
    }
    i += run;
  }
  return PictureWithoutEra(picture);
}

std::u16string PictureWithoutEra(std::u16string_view picture) {
  std::u16string out;
  bool quoted = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char16_t ch = picture[i];
    if (ch == u'\'') quoted = !quoted;
    if (quoted || ch != u'g') {
      out += ch;
      continue;
    }
    while (i + 1 < picture.size() && picture[i + 1] == u'g') ++i;
    if (!out.empty() && out.back() == u' ') {
      out.pop_back();
    } else if (i + 1 < picture.size() && picture[i + 1] == u' ') {
      ++i;
    }
  }
  return out;
}

}  // namespace platform

LCID GetUserDefaultLCID() {
  std::string name = platform::UserLocaleName();
  LCID lcid = uloc_getLCID(name.c_str());
  // A locale without an id of its own is the user's custom locale, as on Windows.
  return lcid != 0 ? lcid : LOCALE_CUSTOM_DEFAULT;
}

HKL GetKeyboardLayout(DWORD) {
  LCID lcid = GetUserDefaultLCID() & 0xFFFF;
  return reinterpret_cast<HKL>(static_cast<ULONG_PTR>((lcid << 16) | lcid));
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  std::optional<std::string> name = LocaleNameOf(locale);
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::u16string> value = LocaleValue(*name, type);
  if (!value) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  int needed = static_cast<int>(value->size()) + 1;
  if (size == 0) return needed;
  if (data == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(value->begin(), value->end(), data);
  data[value->size()] = 0;
  return needed;
}
