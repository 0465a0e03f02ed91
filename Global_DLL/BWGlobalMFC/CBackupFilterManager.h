// Makes texts and text files independent of one computer's folder layout: FilterString_Reverse
// replaces the paths of well-known folders, the computer and user names and the application's
// paths by "$$P_...$$" tokens; FilterString puts this computer's paths back. Paths are searched
// without regard to case and put back as the system names them (file systems here tell case
// apart, so a path put back in capitals would name another folder). Filled by the constructor,
// then only read; SetAppPath must not run beside a filter on the same object.
#pragma once

#include "Platform/AFX/CStringArray.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CBackupFilterManager {
 public:
  CBackupFilterManager();
  virtual ~CBackupFilterManager() = default;

  // Rebuilds the token table and the short-form table.
  void Initialize();
  void SetAppPath(CString appPath, CString appPathExe);
  // Tokens to paths (each table token at its first occurrence, the application tokens
  // everywhere); TRUE when anything was replaced. bDoubleBackslash doubles the backslashes of the
  // inserted paths.
  BOOL FilterString(CString& text, BOOL bAppPath, BOOL bDoubleBackslash);
  // Paths to tokens; TRUE when anything was replaced, and for an empty text.
  BOOL FilterString_Reverse(CString& text, BOOL bAppPath, BOOL bDoubleBackslash);
  // The filters over a file: text files line by line (written back as 8-bit text), other files
  // over the zero-terminated texts inside them. The result replaces the file in one step (a
  // temporary file beside it renamed over it). 1 when done, 0 when the file could not be read or
  // written (the file is then unchanged).
  int FilterFile(CString& path, BOOL bAppPath, BOOL bDoubleBackslash);
  int FilterFile_Reverse(CString& path, BOOL bAppPath, BOOL bDoubleBackslash);
  // 1 when the extension is one of the text-file extensions (any case).
  static int IsFileAscII(CString path);

  CStringArray m_arrTokens;
  CStringArray m_arrPaths;
  CStringArray m_arrShortPaths;
  CStringArray m_arrShortTokens;
  CString m_strAppPath;
  CString m_strAppPathExe;
  CString m_strShortAppPath;
  CString m_strShortAppPathExe;

 private:
  void AddFilterItem(int csidl, const char16_t* token);
  void AddEntry(const CString& path, const char16_t* token, bool always);
  int FilterFileWith(CString& path, BOOL bAppPath, BOOL bDoubleBackslash, bool reverse);
  BOOL Filter(CString& text, BOOL bAppPath, BOOL bDoubleBackslash, bool reverse);
};
