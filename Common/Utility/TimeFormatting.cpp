/*
 * Rewrites the date picture in place, keeping its order and separators, but builds the time format
 * afresh with colons and any AM/PM mark last.
 */
#include "Common/Utility/TimeFormatting.h"

namespace utility {

void PicturesToTimeFormats(const CString& datePicture, const CString& timePicture,
                           CString& dateFormat, CString& timeFormat) {
  CString date = datePicture;
  date.Replace(u"yyyy", u"%Y");
  date.Replace(u"MMM", u"%b");
  date.Replace(u"MM", u"%m");
  date.Replace(u"yy", u"%y");
  // The single "d" is replaced only when no "dd" was found, as it would otherwise hit the "d" of
  // the new "%d".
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

}  // namespace utility
