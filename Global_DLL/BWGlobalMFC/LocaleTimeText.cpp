// Pictures into formats, and formats applied to broken-down times.
#include "Global_DLL/BWGlobalMFC/LocaleTimeText.h"

#include <algorithm>

namespace BWGlobalMFC {

namespace {

CString LocaleText(LCID locale, LCTYPE type, const char16_t* fallback) {
  char16_t buffer[128] = {};
  if (GetLocaleInfoW(locale, type, buffer, 128) > 1) return CString(buffer);
  return CString(fallback);
}

void AppendNumber(CString& out, int value, bool dropZero, int width = 2) {
  CString text;
  if (dropZero) {
    text.Format(u"%d", value);
  } else {
    text.Format(width == 4 ? u"%04d" : u"%02d", value);
  }
  out += text;
}

}  // namespace

CString ShortDatePictureToFormat(const CString& picture) {
  CString format = picture;
  format.Replace(u"yyyy", u"%Y");
  format.Replace(u"MMM", u"%b");
  format.Replace(u"MM", u"%m");
  format.Replace(u"yy", u"%y");
  if (format.Replace(u"dd", u"%d") == 0) format.Replace(u"d", u"%#d");
  if (format.Replace(u"MM", u"%m") == 0) format.Replace(u"M", u"%#m");
  return format;
}

void TimePictureToFormats(const CString& picture, CString& timeFormat, CString& secondsFormat) {
  CString hours;
  if (picture.Find(u'H') < 0) {
    hours = picture.Find(u"hh") >= 0 ? u"%I" : u"%#I";
  } else {
    hours = picture.Find(u"HH") >= 0 ? u"%H" : u"%#H";
  }
  timeFormat = hours + u":" + (picture.Find(u"mm") >= 0 ? u"%M" : u"%#M");
  secondsFormat = timeFormat + u":" + (picture.Find(u"ss") >= 0 ? u"%S" : u"%#S");
  if (picture.Find(u't') >= 0) {
    timeFormat += u" %p";
    secondsFormat += u" %p";
  }
}

CString FormatTimeFields(const std::tm& fields, const CString& format, LCID locale) {
  CString out;
  const std::u16string& f = format.str();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    std::size_t at = i + 1;
    bool dropZero = false;
    if (f[at] == u'#') {
      dropZero = true;
      if (++at >= f.size()) break;
    }
    int hour12 = fields.tm_hour % 12 == 0 ? 12 : fields.tm_hour % 12;
    switch (f[at]) {
      case u'Y':
        AppendNumber(out, fields.tm_year + 1900, dropZero, 4);
        break;
      case u'y':
        AppendNumber(out, (fields.tm_year + 1900) % 100, dropZero);
        break;
      case u'm':
        AppendNumber(out, fields.tm_mon + 1, dropZero);
        break;
      case u'd':
        AppendNumber(out, fields.tm_mday, dropZero);
        break;
      case u'H':
        AppendNumber(out, fields.tm_hour, dropZero);
        break;
      case u'I':
        AppendNumber(out, hour12, dropZero);
        break;
      case u'M':
        AppendNumber(out, fields.tm_min, dropZero);
        break;
      case u'S':
        AppendNumber(out, fields.tm_sec, dropZero);
        break;
      case u'b': {
        static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
        int month = std::clamp(fields.tm_mon, 0, 11);
        out += LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(month),
                          kMonths[month]);
        break;
      }
      case u'p':
        out += fields.tm_hour < 12 ? LocaleText(locale, LOCALE_S1159, u"AM")
                                   : LocaleText(locale, LOCALE_S2359, u"PM");
        break;
      case u'%':
        out += u'%';
        break;
      default:
        out += CString(f.substr(i, at - i + 1));
        break;
    }
    i = at;
  }
  return out;
}

}  // namespace BWGlobalMFC
