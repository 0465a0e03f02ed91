/*
 * Builds the text that describes one message record: five lines, each a bold label, tabs that line
 * up the values, and the value in a plain font. Values are escaped because they come from the
 * message and would otherwise be read as markup; the labels are literals and go in as they are.
 */
#include "TamberSearchUtility/Pages/MessageDetailsText.h"

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"

#include <string_view>

CString DetailsLabel(const CString& label) {
  CString text;
  text.Format(u"<font size=15 face='Arial' color='#1a4a72'><b>%s</b></font>", label.GetString());
  return text;
}

CString DetailsValue(const CString& value) {
  CString text;
  text.Format(u"<font size=13 face='Tahoma' color='#000000'>%s</font>",
              CXMLDocument::EscapeText(value.GetString()).GetString());
  return text;
}

// Reads the digits from left to right, so "120" becomes 1, 12, 120. An empty text or any character
// other than a digit gives an empty text, which leaves the Date line with its label alone.
CString FileTimeText(const CString& fileTime) {
  ULONGLONG value = 0;
  if (fileTime.IsEmpty()) return CString();
  for (char16_t c : std::u16string_view(fileTime.GetString(), fileTime.GetLength())) {
    if (c < u'0' || c > u'9') return CString();
    value = value * 10 + static_cast<ULONGLONG>(c - u'0');
  }
  FILETIME ft = CUtility::ULongLongToFileTime(value);
  return CUtility::FileTimeToDateTimeString(&ft);
}

CString ComposeMessageDetails(const SEARCH_RESULT& record) {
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
