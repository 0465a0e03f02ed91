// The exchange file Search.xml through which the add-in hands a text search to the web search:
// "<application data>\Brindlewick\Tamber Archive for Outlook 2\Server\Search.xml", UTF-8 without
// byte-order mark, CR LF lines:
//   <?xml version="1.0"?>
//   <Search>
//   <TimeLine Value="FALSE"/>
//   <QueryString Value="the query, escaped"/>
//   </Search>
#pragma once

#include <string>
#include <string_view>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// The query as it may go into the file: control characters (C0, DEL, C1), the non-characters
// U+FFFE and U+FFFF and surrogates that are not part of a pair dropped; XML cannot carry them (a
// lone surrogate has no UTF-8 form and would reach the file as "?"), and an attribute would not
// keep line breaks.
std::u16string SearchQueryText(std::u16string_view typed);
// The folder of the file under |strAppDataFolder|.
CString SearchServerFolder(const CString& strAppDataFolder);
// Creates the folder and writes the file for |query| (already cleaned). FALSE when it could not be
// written.
BOOL WriteSearchRequestFile(const CString& strAppDataFolder, std::u16string_view query);
