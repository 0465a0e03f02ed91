// The texts of pipe requests: the verb and its argument, the three parts of a re-archive request,
// and the check that a folder named by a request is one the retriever made. Pure functions of
// their text (the folder check also looks at the file system, without following links).
#pragma once

#include <cstddef>
#include <string>

#include "Common/Utility/RequestPipe.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// Adds one message the pipe delivered to the request a client is sending: its UTF-16LE units up
// to the first zero unit (an odd last byte is no unit). FALSE once the request holds more than
// kMaxRequestChars characters: it is then no request at all.
BOOL AppendRequestMessage(std::u16string& strRequest, const char* bytes, size_t count);

struct OUTLOOK_REQUEST {
  CString strVerb;      // the text before the first blank; empty when there is no blank
  CString strArgument;  // everything after the first blank, blanks included
};
OUTLOOK_REQUEST SplitRequest(const CString& strRequest);

struct REARCHIVE_REQUEST {
  CString strMsgsFolder;
  CString strStoreName;
  CString strFolderName;
};
// Splits at the first and the second "::"; FALSE when there are fewer than two.
BOOL SplitReArchiveArgument(const CString& strArgument, REARCHIVE_REQUEST& request);

// TRUE only for a real folder (not a link) whose name begins with the retriever's prefix and
// that sits directly in the private temporary folder, with no "." or ".." in its path. Only such
// a folder may be emptied on a request's word.
BOOL IsRetrieverFolder(const CString& strFolder);

// The path of the entry |strName| of a folder listing of |strFolder|; empty when the path layer
// would not read that path as this one entry (a name holding '\\' or '/', ".", ".."): a listed
// name is a name, never a path, so such an entry cannot be addressed and must be left alone.
CString EntryPathInFolder(const CString& strFolder, const CString& strName);
