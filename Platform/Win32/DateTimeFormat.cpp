// Windows date and time pictures applied to a SYSTEMTIME, with names from GetLocaleInfoW.
#include "Platform/Win32/DateTimeFormat.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

// Nullopt passes up through Field and ApplyPicture to Format, which reports it as
// ERROR_INVALID_PARAMETER.
std::optional<std::u16string> LocaleText(LCID locale, LCTYPE type) {
  char16_t buffer[256] = {};
  if (GetLocaleInfoW(locale, type, buffer, 256) == 0) return std::nullopt;
  return std::u16string(buffer);
}

// Pads with zeros but never cuts: 7 with two digits gives "07", 123 gives "123". The loop runs at
// least once, so that 0 gives "0".
void AppendNumber(std::u16string& out, int value, std::size_t digits) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  if (text.size() < digits) text.insert(0, digits - text.size(), u'0');
  out += text;
}

// Monday = 0, as the locale's day names count.
int DayFromMonday(const SYSTEMTIME& st) {
  using namespace std::chrono;
  // Computed from the date; wDayOfWeek is not read. ISO counts Monday as 1 to Sunday as 7, so
  // Friday 15 March 2024 gives 5 - 1 = 4. The date must have passed IsValidDate.
  const year_month_day date{year{st.wYear}, month{st.wMonth}, day{st.wDay}};
  return static_cast<int>(weekday{sys_days{date}}.iso_encoding()) - 1;
}

bool IsValidDate(const SYSTEMTIME& st) {
  using namespace std::chrono;
  return year_month_day{year{st.wYear}, month{st.wMonth}, day{st.wDay}}.ok();
}

bool IsValidTime(const SYSTEMTIME& st) {
  // A leap second (60) is refused.
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// One run of a picture letter (|count| of them) as text; nullopt when a name is missing.
std::optional<std::u16string> Field(char16_t letter, std::size_t count, const SYSTEMTIME& st,
                                    LCID locale) {
  std::u16string out;
  // Longer runs of a numeric time letter still give two digits: "HHH" writes the same as "HH".
  const std::size_t digits = std::min<std::size_t>(count, 2);
  switch (letter) {
    case u'd':
      if (count <= 2) {
        AppendNumber(out, st.wDay, digits);
        return out;
      }
      // The name constants follow one another from Monday, so the day is an offset to the first.
      // Four or more letters give the full name.
      return LocaleText(locale, (count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) +
                                    static_cast<LCTYPE>(DayFromMonday(st)));
    case u'M':
      if (count <= 2) {
        AppendNumber(out, st.wMonth, digits);
        return out;
      }
      // Months count from 1 but the offset from 0: March is the first constant plus 2.
      return LocaleText(locale, (count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) +
                                    static_cast<LCTYPE>(st.wMonth - 1));
    case u'y':
      // For 2005, "y" gives "5" and "yy" gives "05"; three or more letters give "2005".
      if (count <= 2) {
        AppendNumber(out, st.wYear % 100, digits);
      } else {
        AppendNumber(out, st.wYear, 4);
      }
      return out;
    case u'h':
      // Twelve-hour clock: 0 and 12 give 12, 13 gives 1.
      AppendNumber(out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, digits);
      return out;
    case u'H':
      AppendNumber(out, st.wHour, digits);
      return out;
    case u'm':
      AppendNumber(out, st.wMinute, digits);
      return out;
    case u's':
      AppendNumber(out, st.wSecond, digits);
      return out;
    case u't': {
      std::optional<std::u16string> marker =
          LocaleText(locale, st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
      // A single "t" keeps the first character. An empty designator must stay empty, as resize
      // would add a zero character to it.
      if (marker && count == 1 && !marker->empty()) marker->resize(1);
      return marker;
    }
    default:
      return std::u16string(count, letter);
  }
}

// |picture| with every run of one of |letters| replaced by its field.
std::optional<std::u16string> ApplyPicture(std::u16string_view picture, std::u16string_view letters,
                                           const SYSTEMTIME& st, LCID locale) {
  std::u16string out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t ch = picture[i];
    // In "h 'o''clock'" the quoted part gives "o'clock". A quote that is never closed copies
    // everything to the end of the picture.
    if (ch == u'\'') {
      // Quoted text, where two quotes in a row stand for one.
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != u'\'') {
          out += picture[i];
        } else if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
          out += u'\'';
          ++i;
        } else {
          break;
        }
      }
      ++i;
      continue;
    }
    // The whole run is measured first, because its length selects the form: "MMMM" is one full
    // name, not "MM" twice.
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == ch) ++run;
    // The caller's letters decide what is a field, so an "h" in a date picture is copied as it
    // stands.
    if (letters.find(ch) == std::u16string_view::npos) {
      out.append(picture.substr(i, run));
    } else {
      std::optional<std::u16string> field = Field(ch, run, st, locale);
      if (!field) return std::nullopt;
      out += *field;
    }
    i += run;
  }
  return out;
}

// Writes the whole text or nothing. "3/5/2024" has 8 characters, so 9 is returned, both when
// asking with size 0 and after copying.
int CopyOut(const std::u16string& text, LPWSTR out, int size) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (out == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return needed;
}

// The caller's picture, or the locale's own of |type| when the caller gives none.
std::optional<std::u16string> PictureOf(LCID locale, LPCWSTR picture, LCTYPE type) {
  if (picture != nullptr) return std::u16string(picture);
  return LocaleText(locale, type);
}

// Shared end of both functions: a missing picture and a missing name fail alike here, before
// anything is written to the buffer.
int Format(LCID locale, const SYSTEMTIME& st, const std::optional<std::u16string>& picture,
           std::u16string_view letters, LPWSTR out, int size) {
  std::optional<std::u16string> text;
  if (picture) text = ApplyPicture(*picture, letters, st, locale);
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyOut(*text, out, size);
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR out,
                   int size) {
  // The override flag is masked out first. Both date flags together equal neither single value and
  // are refused.
  const DWORD kind = flags & ~LOCALE_NOUSEROVERRIDE;
  if (kind != 0 && kind != DATE_SHORTDATE && kind != DATE_LONGDATE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Checked before formatting, since the day and month name lookups rely on an existing date.
  if (date == nullptr || !IsValidDate(*date) || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The date flag only selects a locale picture; with a caller's picture it has no effect.
  std::optional<std::u16string> chosen =
      PictureOf(locale, picture, kind == DATE_LONGDATE ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE);
  // A caller's picture may name the era; the locale's own has none (IcuPatternToPicture).
  if (chosen && picture != nullptr) chosen = platform::PictureWithoutEra(*chosen);
  return Format(locale, *date, chosen, u"dMy", out, size);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR out,
                   int size) {
  if ((flags & ~LOCALE_NOUSEROVERRIDE) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Only the time fields are checked, so the date part may hold anything.
  if (time == nullptr || !IsValidTime(*time) || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Format(locale, *time, PictureOf(locale, picture, LOCALE_STIMEFORMAT), u"hHmst", out, size);
}
