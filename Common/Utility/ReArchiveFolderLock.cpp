/*
 * Tries a named mutex without waiting and remembers whether it was obtained, so that the
 * destructor releases only what the constructor took.
 */
#include "Common/Utility/ReArchiveFolderLock.h"

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/NamedMutex.h"

CReArchiveFolderLock::CReArchiveFolderLock(const CString& strFolder) {
  m_hMutex = CreateMutexW(nullptr, FALSE, MutexName(strFolder).GetString());
  m_bHeld = m_hMutex != nullptr && WaitForSingleObject(m_hMutex, 0) == WAIT_OBJECT_0;
}

CReArchiveFolderLock::~CReArchiveFolderLock() {
  // Windows ties a mutex to the thread that took it, so the object must be destroyed on the thread
  // that made it.
  if (m_bHeld) ReleaseMutex(m_hMutex);
  if (m_hMutex) CloseHandle(m_hMutex);
}

CString CReArchiveFolderLock::MutexName(const CString& strFolder) {
  // The folder's own name is unique in the temporary folder and holds no separator.
  int cut = -1;
  for (int i = 0; i < strFolder.GetLength(); ++i)
    if (strFolder[i] == u'\\' || strFolder[i] == u'/') cut = i;
  return u"TamberReArchiveFolder_" + strFolder.Mid(cut + 1);
}
