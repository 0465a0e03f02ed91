// HTML into plain text, the one way the system does it: the text of the HTML document's body as
// its innerText gives it. The add-in's capture (CConnect::ParseHTML) and the message-file reader
// (CMsgFile::ParseHTML and the HTML of its bodies) both come here, so a message reads the same
// text whether it is captured from the mail client or read back from the archive.
//
// The HTML is only parsed into a fresh document: no script runs and nothing is fetched. Never
// throws; whatever fails (no memory, an input over 2 GiB) gives an empty text. Any thread.
#pragma once

#include <string_view>

#include "Platform/Win32/CString.h"

// HTML that is already text (the mail client's HTML body): a <meta> charset in it is ignored.
CString HtmlBodyText(std::u16string_view html);

// 8-bit HTML in |charset| (a charset label, e.g. "windows-1252"); with an empty or unknown label
// the document's own <meta> charset decides, else UTF-8, the ANSI code page here. A byte order
// mark overrides both.
CString HtmlBodyText(std::string_view html, std::string_view charset);
