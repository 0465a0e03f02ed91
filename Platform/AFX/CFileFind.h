// Stands in for MFC's CFileFind over FindFirstFileW: FindFile finds the first match, each
// FindNextFile makes the next one current and returns FALSE when the current one is the last.
// Entries that are symbolic links carry FILE_ATTRIBUTE_REPARSE_POINT (Windows' mark for links and
// junctions), so that walkers can leave them alone; their other attributes are the target's.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FindFile.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

class CFileFind {
 public:
  CFileFind() = default;
  virtual ~CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // |name| is a folder and mask ("C:\dir\*.*"); null means "*.*" in the current folder.
  virtual BOOL FindFile(LPCWSTR name = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  CString GetRoot() const { return m_root; }
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME* time) const;

  BOOL MatchesMask(DWORD mask) const { return (m_current.dwFileAttributes & mask) != 0; }
  BOOL IsDots() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsSymbolicLink() const { return MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT); }

 private:
  void MarkLink(WIN32_FIND_DATAW& data) const;

  HANDLE m_find = nullptr;
  WIN32_FIND_DATAW m_current{};
  WIN32_FIND_DATAW m_next{};
  bool m_hasNext = false;
  bool m_hasCurrent = false;
  CString m_root;
  char16_t m_separator = u'\\';
};
