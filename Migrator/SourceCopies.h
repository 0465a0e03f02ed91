// Version-1 databases that a client killed inside a transaction left with a hot journal
// ("<file>-journal"). Read-only, SQLite refuses such a file ("attempt to write a readonly
// database"), and opened for writing it would roll the journal back into the version-1 archive,
// which the converter never changes. So the file is copied together with its journal into a
// private folder (0700, files 0600), the journal is rolled back in the copy, and the run reads
// the copy: the committed state of the file, as the killed client would have found it at its
// next start. Files without a journal are read where they are.
//
// The folder and every copy go when the object does. One thread at a time.
#pragma once

#include "Platform/Win32/CString.h"

class CSourceCopies {
 public:
  CSourceCopies() = default;
  ~CSourceCopies();
  CSourceCopies(const CSourceCopies&) = delete;
  CSourceCopies& operator=(const CSourceCopies&) = delete;

  // The path to read |strFile| from: |strFile| itself when no journal lies beside it, else its
  // rolled-back copy. Empty, with the reason in |strProblem|, when no copy could be made or the
  // journal could not be rolled back.
  CString ReadablePath(const CString& strFile, CString& strProblem);

 private:
  // The private folder, made on first use; empty when it cannot be made.
  const CString& Folder(CString& strProblem);

  CString m_strFolder;
};
