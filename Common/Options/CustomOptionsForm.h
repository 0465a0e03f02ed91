// The eight elements that both option sets write into "cusoptions.xml", in their order, and the
// rules by which they are read back. The version-1 set differs only in its size limit and in the
// "Junk Folder" elements it adds after them.
#pragma once

#include "Common/Options/OptionDocument.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct CCustomOptionFields {
  ULONGLONG& ullMaxDBFileSize;
  LONG& lIdleTime;
  BOOL& bCompressed;
  BOOL& bLastSessionPaused;
  BOOL& bDontShowPausedWarning;
  BOOL& bAlwaysStartAsAuto;
  CString& strArchiveLocation;
  BOOL& bEnableLogging;
};

void WriteCustomOptions(COptionWriter& writer, const CCustomOptionFields& fields);
// The size stays when it is 1 to |ullMaxSizeLimit|; 0, larger values and text that is no number
// become |ullMaxSizeLimit|. The idle time is taken only above 0.
void ReadCustomOptions(COptionReader& reader, CCustomOptionFields& fields,
                       ULONGLONG ullMaxSizeLimit);
