#include "Common/Utility/TimeFormatting.h"

#include "Platform/Win32/TextConversion.h"

namespace utility {

namespace {

// The forms whose "#" drops leading zeros.
bool IsNumericForm(char16_t form) {
  return std::u16string_view(u"dHIjmMSUwWyY").find(form) != std::u16string_view::npos;
}

void DropLeadingZeros(std::u16string& number) {
  size_t zeros = 0;
  while (zeros + 1 < number.size() && number[zeros] == u'0' && number[zeros + 1] >= u'0' &&
         number[zeros + 1] <= u'9') {
    ++zeros;
  }
  number.erase(0, zeros);
}

}  // namespace

void PicturesToTimeFormats(const CString& datePicture, const CString& timePicture,
                           CString& dateFormat, CString& timeFormat) {
  CString date = datePicture;
  date.Replace(u"yyyy", u"%Y");
  date.Replace(u"MMM", u"%b");
  date.Replace(u"MM", u"%m");
  date.Replace(u"yy", u"%y");
  if (date.Replace(u"dd", u"%d") == 0) date.Replace(u"d", u"%#d");
  if (date.Find(u"MM") < 0) date.Replace(u"M", u"%#m");

  CString time;
  if (timePicture.Find(u"HH") >= 0) {
    time = u"%H";
  } else if (timePicture.Find(u'H') >= 0) {
    time = u"%#H";
  } else {
    time = timePicture.Find(u"hh") >= 0 ? u"%I" : u"%#I";
  }
  time += timePicture.Find(u"mm") >= 0 ? u":%M" : u":%#M";
  time += timePicture.Find(u"ss") >= 0 ? u":%S" : u":%#S";
  if (timePicture.Find(u't') >= 0) time += u" %p";
  dateFormat = date;
  timeFormat = time;
}

std::u16string FormatTm(const std::tm& tm, std::u16string_view format) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    size_t form = i + 1;
    const bool hash = format[form] == u'#' && form + 1 < format.size();
    if (hash) ++form;
    i = form;
    if (format[form] > 0x7F) return std::u16string();  // no such form
    const char pattern[3] = {'%', static_cast<char>(format[form]), 0};
    char buffer[128] = {};
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    // "%p" may be empty in a locale without AM/PM texts; any other empty form failed.
    if (n == 0 && format[form] != u'p') return std::u16string();
    std::u16string formed = platform::Utf8ToUtf16(std::string_view(buffer, n));
    if (hash && IsNumericForm(format[form])) DropLeadingZeros(formed);
    out += formed;
  }
  return out;
}

}  // namespace utility
