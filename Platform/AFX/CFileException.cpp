// Causes and texts of file exceptions.
#include "Platform/AFX/CFileException.h"

#include <algorithm>

#include "Platform/Win32/SystemMessages.h"
#include "Platform/Win32/WinError.h"

int CFileException::OsErrorToException(LONG osError) {
  // The cast lets the switch compare with the system's unsigned constants. The default -1 becomes
  // 0xFFFFFFFF, matches no case and ends as genericException.
  switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_NEGATIVE_SEEK:
      return badSeek;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
      return hardIO;
    default:
      return genericException;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

// A text that is too long is cut and still answers TRUE; FALSE means there was no buffer or no
// room even for the terminator.
BOOL CFileException::GetErrorMessage(LPWSTR text, UINT maxChars, UINT* helpContext) const {
  if (helpContext != nullptr) *helpContext = 0;
  if (text == nullptr || maxChars == 0) return FALSE;
  char16_t system[512] = {};
  CString message;
  // 0 and the default -1 have no system text worth showing, so they take the cause text below, as
  // does a number the system cannot describe.
  if (m_lOsError > 0 &&
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(m_lOsError), 0, system, 512, nullptr) > 0) {
    message = system;
    // System texts end in a line break, which would otherwise stand before the file name.
    message.TrimRight();
  } else {
    message.Format(u"A file error occurred (cause %d).", m_cause);
  }
  if (!m_strFileName.IsEmpty()) message += CString(u" ") + m_strFileName;
  // maxChars is at least 1 here, so the subtraction cannot wrap. With maxChars 10 and 30 units of
  // text, 9 are copied and the zero goes to index 9.
  std::size_t count = std::min<std::size_t>(message.GetLength(), maxChars - 1);
  std::copy_n(message.GetString(), count, text);
  text[count] = 0;
  return TRUE;
}
