// The run time's time forms with a locale's names; the numbers through strftime.
#include "Platform/Win32/TimeForms.h"

#include "Platform/Win32/TextConversion.h"

namespace platform {

namespace {

// The forms whose "#" drops leading zeros.
bool IsNumericForm(char16_t form) {
  return std::u16string_view(u"dHIjmMSUwWyY").find(form) != std::u16string_view::npos;
}

void DropLeadingZeros(std::u16string& number) {
  std::size_t zeros = 0;
  while (zeros + 1 < number.size() && number[zeros] == u'0' && number[zeros + 1] >= u'0' &&
         number[zeros + 1] <= u'9') {
    ++zeros;
  }
  number.erase(0, zeros);
}

// The locale's text for a named form; nothing for a form without a name or a locale without one.
std::optional<std::u16string> LocaleName(const std::tm& fields, char16_t form, LCID locale) {
  const bool monthKnown = fields.tm_mon >= 0 && fields.tm_mon < 12;
  const bool dayKnown = fields.tm_wday >= 0 && fields.tm_wday < 7;
  // The locale counts its days from Monday, the C library from Sunday.
  const LCTYPE day = static_cast<LCTYPE>((fields.tm_wday + 6) % 7);
  LCTYPE type = 0;
  switch (form) {
    case u'a':
      if (!dayKnown) return std::nullopt;
      type = LOCALE_SABBREVDAYNAME1 + day;
      break;
    case u'A':
      if (!dayKnown) return std::nullopt;
      type = LOCALE_SDAYNAME1 + day;
      break;
    case u'b':
      if (!monthKnown) return std::nullopt;
      type = LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(fields.tm_mon);
      break;
    case u'B':
      if (!monthKnown) return std::nullopt;
      type = LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(fields.tm_mon);
      break;
    case u'p':
      type = fields.tm_hour < 12 ? LOCALE_S1159 : LOCALE_S2359;
      break;
    default:
      return std::nullopt;
  }
  char16_t buffer[256] = {};
  if (GetLocaleInfoW(locale, type, buffer, 256) == 0) return std::nullopt;
  return std::u16string(buffer);
}

}  // namespace

std::optional<std::u16string> FormatTimeForms(const std::tm& fields, std::u16string_view format,
                                              LCID locale) {
  std::u16string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    std::size_t form = i + 1;
    const bool hash = format[form] == u'#' && form + 1 < format.size();
    if (hash) ++form;
    i = form;
    const char16_t letter = format[form];
    if (letter > 0x7F) return std::nullopt;
    if (std::optional<std::u16string> name = LocaleName(fields, letter, locale)) {
      out += *name;
      continue;
    }
    const char pattern[3] = {'%', static_cast<char>(letter), 0};
    char buffer[128] = {};
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &fields);
    // "%p" may be empty; any other empty form failed.
    if (n == 0 && letter != u'p') return std::nullopt;
    std::u16string formed = Utf8ToUtf16(std::string_view(buffer, n));
    if (hash && IsNumericForm(letter)) DropLeadingZeros(formed);
    out += formed;
  }
  return out;
}

}  // namespace platform
