// The hold on one folder of messages that the retriever hands to the add-in for restoring. The
// add-in holds it while it imports the folder's files; the retriever takes it to withdraw its
// request (it moves the folder away under the hold). Neither waits for the other: the add-in
// that finds the folder held is meeting a withdrawal and leaves the folder alone, and the
// retriever that finds it held is meeting an import and waits for it to end. So an import never
// starts on a folder being withdrawn, and a withdrawal never takes files from an import under
// way. A named mutex per folder (named after the folder's own name), let go when the holder ends,
// also when it is killed.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CReArchiveFolderLock {
 public:
  // Takes the hold on |strFolder| when nobody has it; never waits.
  explicit CReArchiveFolderLock(const CString& strFolder);
  ~CReArchiveFolderLock();
  CReArchiveFolderLock(const CReArchiveFolderLock&) = delete;
  CReArchiveFolderLock& operator=(const CReArchiveFolderLock&) = delete;

  // TRUE when this object holds the folder.
  BOOL IsHeld() const { return m_bHeld; }

  // The mutex's name for |strFolder|.
  static CString MutexName(const CString& strFolder);

 private:
  HANDLE m_hMutex = nullptr;
  BOOL m_bHeld = FALSE;
};
