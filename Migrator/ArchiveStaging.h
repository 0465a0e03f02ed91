// Where a conversion writes: a staging folder beside the new archive folder
// ("<folder>.converting"), renamed onto the new folder only once everything is written and closed.
// A conversion killed half-way therefore leaves no folder that looks like a finished archive, and
// the next conversion throws the leftover staging folder away and starts afresh. The version-1
// archive is only ever read.
//
// The converter marks each staging folder it makes, before anything else goes in, and removes a
// folder of that name only when it carries the mark (or is empty): a folder or file of that name
// that the user keeps is never touched, and the conversion is refused instead. The mark comes out
// only after the rename, and last when a staging folder is removed, so that a conversion killed at
// any point leaves a marked (or empty) staging folder or the published archive, never an unmarked
// staging folder that the next run would have to refuse.
//
// A target folder that is a link is followed: the archive is made in the folder the link names
// (the folder the user sees through the link), with the staging folder beside that one, on its
// volume. A link is never replaced by the archive.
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

  // |strTargetFolder| is followed when it is a link (a chain of links); TargetFolder() is the
  // folder it names.
  explicit CArchiveStaging(const CString& strTargetFolder);

  const CString& TargetFolder() const { return m_strTarget; }
  const CString& StagingFolder() const { return m_strStaging; }
  // The system's reason for the last failure of Prepare or Publish; empty when it gave none.
  const CString& Problem() const { return m_strProblem; }

  // Removes what an earlier, unfinished conversion left in the staging folder (only when that
  // carries the converter's mark, or is an empty folder) and makes the folder afresh with its
  // mark.
  Prepared Prepare();
  // Removes the mark that a run killed between its rename and the mark's removal left in the
  // published archive at the target folder; anything else there stays.
  void RemoveMarkLeftInTarget();
  // Moves the staging folder onto the target folder (absent, or present and empty) in one rename,
  // syncs the parent folder, and only then takes the mark away. FALSE, with the staging folder
  // left in place and marked, when the target has been filled meanwhile, is a link that names no
  // folder, or the rename fails.
  BOOL Publish();
  // Removes the staging folder and everything in it, its mark last, when this object made it.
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
