// Pictures into formats.
#include "Global_DLL/BWGlobalMFC/LocaleTimeText.h"

namespace BWGlobalMFC {

// Rewrites the locale's pictures by text replacement, longer letter groups before shorter ones, so
// that "yy" cannot match inside "yyyy": "dd.MM.yyyy" ends as "%d.%m.%Y".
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
  // A capital H means the 24-hour clock: "HH:mm:ss" gives "%H:%M" and "%H:%M:%S".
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

}  // namespace BWGlobalMFC
