// The HTML text of the message details dialog: five lines of a label and the value (subject,
// sender, recipients, date in local time, original folder). Values come from the mail and are
// escaped, so a sender's markup shows as text and never becomes markup of the dialog.
#pragma once

#include "Platform/Win32/CString.h"
#include "TamberSearchUtility/Archive1/SearchResult.h"

CString ComposeMessageDetails(const SEARCH_RESULT& record);
// The local "<short date> <time>" of a decimal FILETIME text (UTC); empty for a text that is no
// number.
CString FileTimeText(const CString& fileTime);
// The escaped value in the text font of the details ("<font size=13 ...>%s</font>").
CString DetailsValue(const CString& value);
// A bold label in the label font.
CString DetailsLabel(const CString& label);
