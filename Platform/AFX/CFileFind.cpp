// CFileFind keeps one entry ahead, as MFC's does, to tell whether the current one is the last.
#include "Platform/AFX/CFileFind.h"

#include <sys/stat.h>

#include <algorithm>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_find != nullptr && m_find != INVALID_HANDLE_VALUE) FindClose(m_find);
  m_find = nullptr;
  m_hasNext = m_hasCurrent = false;
}

BOOL CFileFind::FindFile(LPCWSTR name, DWORD) {
  Close();
  CString pattern = name != nullptr && *name != 0 ? CString(name) : CString(u"*.*");
  // The last slash of either kind splits folder from mask: "C:\dir\*.*" gives the root "C:\dir"
  // and the separator '\', which GetFilePath later puts back between root and name.
  int slash = std::max(pattern.ReverseFind(u'\\'), pattern.ReverseFind(u'/'));
  m_root = slash >= 0 ? pattern.Left(slash) : CString();
  m_separator = slash >= 0 ? pattern[slash] : u'\\';
  m_find = FindFirstFileW(pattern, &m_next);
  if (m_find == INVALID_HANDLE_VALUE) {
    m_find = nullptr;
    return FALSE;
  }
  MarkLink(m_next);
  m_hasNext = true;
  return TRUE;
}

// With matches a and b, FindFile leaves a in m_next; the first call makes a current and answers
// TRUE, the second makes b current and answers FALSE. The entry must therefore be handled after a
// FALSE too. A further call changes nothing.
BOOL CFileFind::FindNextFile() {
  if (!m_hasNext) return FALSE;
  m_current = m_next;
  m_hasCurrent = true;
  m_hasNext = FindNextFileW(m_find, &m_next) != FALSE;
  if (m_hasNext) MarkLink(m_next);
  return m_hasNext ? TRUE : FALSE;
}

void CFileFind::MarkLink(WIN32_FIND_DATAW& data) const {
  CString path = (m_root.IsEmpty() ? CString() : m_root + m_separator) + data.cFileName;
  // lstat looks at the link itself, where stat would follow it and never report S_ISLNK. If the
  // call fails, the attributes stay as they were.
  struct stat info {};
  if (::lstat(platform::ToFsPath(path.str()).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
}

CString CFileFind::GetFileName() const {
  return m_hasCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
  if (!m_hasCurrent) return CString();
  return (m_root.IsEmpty() ? CString() : m_root + m_separator) + m_current.cFileName;
}

ULONGLONG CFileFind::GetLength() const {
  // The high half is widened before the shift; high 1 and low 5 give 4294967301.
  return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_hasCurrent || time == nullptr) return FALSE;
  *time = m_current.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::IsDots() const {
  CString name = GetFileName();
  return name == u"." || name == u"..";
}
