// Where a conversion writes: a staging folder beside the new archive folder
// ("<folder>.converting"), renamed onto the new folder only once everything is written and closed.
// A conversion killed half-way therefore leaves no folder that looks like a finished archive, and
// the next conversion throws the leftover staging folder away and starts afresh. The version-1
// archive is only ever read.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CArchiveStaging {
 public:
  explicit CArchiveStaging(const CString& strTargetFolder);

  const CString& TargetFolder() const { return m_strTarget; }
  const CString& StagingFolder() const { return m_strStaging; }

  // Removes what an earlier, unfinished conversion left in the staging folder and creates it
  // empty (0700). FALSE when that fails.
  BOOL Prepare();
  // Moves the staging folder onto the target folder (absent, or present and empty) in one rename
  // and syncs the parent folder. FALSE, with the staging folder left as it is, when the target
  // has been filled meanwhile or the rename fails.
  BOOL Publish();
  // Removes the staging folder and everything in it.
  void Discard();

  // TRUE for an existing folder that holds at least one entry.
  static BOOL IsNonEmptyFolder(const CString& strFolder);
  // TRUE for an existing folder.
  static BOOL IsFolder(const CString& strFolder);

 private:
  CString m_strTarget;
  CString m_strStaging;
};
