// The hand-off files that the tray program writes for the outside web pages, in the application
// data's "Server" folder: config.xml (where the programs are installed) and, for a timeline
// request, Search.xml. Both are four CR LF lines of UTF-8 without a byte-order mark: the
// declaration, the root's start tag, one self-closing element with its "Value" attribute, the
// root's end tag.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// "<application data>\Brindlewick\Tamber Archive for Outlook 2\Server" (not created here).
CString GetServerFolder();
// Creates the Server folder level by level and writes config.xml with InstallationPath = the
// install folder. TRUE when the file was written.
BOOL WriteConfigFile(const CString& strInstallPath);
// Creates the Server folder and writes Search.xml with TimeLine "TRUE" and no query. TRUE when the
// file was written.
BOOL WriteTimelineSearchFile();
