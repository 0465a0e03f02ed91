// Where a conversion writes: a staging folder beside the new archive folder
// ("<folder>.converting"), renamed onto the new folder only once everything is written and closed.
// A conversion killed half-way therefore leaves no folder that looks like a finished archive, and
// the next conversion throws the leftover staging folder away and starts afresh. The version-1
// archive is only ever read.
//
// The converter marks each staging folder it makes, before anything else goes in, and removes a
// folder of that name only when it carries the mark (or is empty): a folder or file of that name
// that the user keeps is never touched, and the conversion is refused instead.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CArchiveStaging {
 public:
  enum class Prepared {
    Ready,    // the staging folder is made, empty but for its mark (0700)
    NotOurs,  // something not made by the converter has the staging folder's name; left as it is
    NotMade,  // the staging folder (or a leftover of an earlier run) failed; Problem() says why
  };

  explicit CArchiveStaging(const CString& strTargetFolder);

  const CString& TargetFolder() const { return m_strTarget; }
  const CString& StagingFolder() const { return m_strStaging; }
  // The system's reason for the last failure of Prepare or Publish; empty when it gave none.
  const CString& Problem() const { return m_strProblem; }

  // Removes what an earlier, unfinished conversion left in the staging folder (only when that
  // carries the converter's mark, or is an empty folder) and makes the folder afresh with its
  // mark.
  Prepared Prepare();
  // Takes the mark away and moves the staging folder onto the target folder (absent, or present
  // and empty) in one rename, then syncs the parent folder. FALSE, with the staging folder left
  // in place, when the target has been filled meanwhile or the rename fails.
  BOOL Publish();
  // Removes the staging folder and everything in it, when this object made it.
  void Discard();

  // TRUE for an existing folder that holds at least one entry.
  static BOOL IsNonEmptyFolder(const CString& strFolder);
  // TRUE for an existing folder.
  static BOOL IsFolder(const CString& strFolder);

 private:
  CString m_strTarget;
  CString m_strStaging;
  CString m_strProblem;
  bool m_bMade = false;
};
