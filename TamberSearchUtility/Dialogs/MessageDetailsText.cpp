/*
 * Builds the small HTML fragments from which the details dialog and the password hint are made.
 * ComposeMessageDetails joins a label, tabs and a value for each line; DetailsLabel and
 * DetailsValue add font and colour, which TextColour replaces in high contrast.
 */
#include "TamberSearchUtility/Dialogs/MessageDetailsText.h"

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Gdi/WinGdi.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"

namespace {

// In high contrast the details take the system's text colour, as the dialog takes its background.
CString TextColour(const char16_t* normal) {
  if (!HighContrastOn()) return normal;
  const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
  CString hex;
  // The channels are taken out singly because a COLORREF keeps red in its low byte, while HTML
  // wants red first: RGB(255, 128, 0) gives "#ff8000".
  hex.Format(u"#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return hex;
}

}  // namespace

CString DetailsLabel(const CString& label) {
  CString text;
  text.Format(u"<font size=15 face='Arial' color='%s'><b>%s</b></font>",
              TextColour(u"#1a4a72").GetString(), label.GetString());
  return text;
}

// Only the value is escaped, before it is placed inside the font tag; escaping the result would
// turn the tag itself into visible text.
CString DetailsValue(const CString& value) {
  CString text;
  text.Format(u"<font size=13 face='Tahoma' color='%s'>%s</font>",
              TextColour(u"#000000").GetString(),
              CXMLDocument::EscapeText(value.GetString()).GetString());
  return text;
}

CString FileTimeText(const CString& fileTime) {
  // Checked before parsing, so a missing or malformed date gives an empty value, not a made-up
  // one.
  if (fileTime.IsEmpty() || !archive1::IsDecimalName(fileTime.GetString())) return CString();
  FILETIME ft = CUtility::ULongLongToFileTime(archive1::ParseUnsignedText(fileTime.GetString()));
  return CUtility::FileTimeToDateTimeString(&ft);
}

CString ComposeMessageDetails(const SEARCH_RESULT& record) {
  // Shorter labels get more tabs, three after "To:" but one after "Original Folder:", to line up
  // the values.
  struct Line {
    const char16_t* label;
    const char16_t* tabs;
    CString value;
  } lines[] = {
      {u"Subject:", u"\t\t", record.Subject},
      {u"From:", u"\t\t", record.Sender},
      {u"To:", u"\t\t\t", record.MailTo},
      {u"Date:", u"\t\t\t", FileTimeText(record.MessageDT)},
      {u"Original Folder:", u"\t", record.FolderPath},
  };
  CString text;
  for (const Line& line : lines) {
    text += DetailsLabel(line.label) + line.tabs + DetailsValue(line.value) + u"\n";
  }
  return text;
}
