// One conversion of a version-1 archive into an archive of the current layout. Every numbered
// database of the version-1 archive is read row by row (its "conf" only read, never created);
// each message is unpacked with the password it was archived under (asked from the user when
// needed), re-packed (MessageRepacker.h), written as a row of the new archive's numbered
// databases (rolled over at the size limit of the options, as the add-in does) and added to a
// new full-text index. A secured new archive gets a new archive key, stored encrypted with the
// passcode in its "conf". GUID.dat is carried over.
//
// Everything is written into a staging folder that becomes the new archive folder only at the
// end (ArchiveStaging.h). Messages that cannot be converted are counted, logged and passed over;
// they do not end the run. Runs on the converter's worker thread; one run per object.
#pragma once

#include <functional>

#include "Common/Options/COptions.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Migrator/ConversionHost.h"
#include "Platform/Win32/CString.h"

class CIndex;
class CSourceCopies;
struct CONVERTING_MSG_DATA;

class CConversionRun {
 public:
  // Result of a run that stopped at a folder check or at the user's Cancel: the user has been
  // told why already.
  static constexpr int kStoppedByUser = 2;
  // Results of a run that made no new archive, each for a cause of its own (none of them a
  // code of the storage layer, which a failing step may return as it is):
  // none of the version-1 databases could be read (UnreadFiles() says how many there were);
  static constexpr int kNothingReadable = -101;
  // the staging folder ProblemPath() could not be made, for ProblemReason();
  static constexpr int kStagingNotMade = -102;
  // something that the converter did not make has the staging folder's name, ProblemPath();
  // it is left as it is;
  static constexpr int kStagingNotOurs = -103;
  // the new archive's database ProblemPath() could not be opened, for ProblemReason();
  static constexpr int kOutputNotOpened = -104;
  // the finished staging folder could not take the place of the new folder ProblemPath(), for
  // ProblemReason();
  static constexpr int kNotPublished = -105;
  // the disk of the new folder ProblemPath() is full (ProblemReason() the system's text for it):
  // a write into the new archive failed while the volume had less room left than the storage
  // layer needs to tell a full file from a full disk, or a fresh database file took no row.
  static constexpr int kDiskFull = -106;

  CConversionRun(CConversionHost& host, const CString& strArchiveV1Location,
                 const CString& strArchiveV25Location, const COptions& options);
  CConversionRun(const CConversionRun&) = delete;
  CConversionRun& operator=(const CConversionRun&) = delete;

  // 1: the new archive is complete in the new folder (FailedRows() and UnreadFiles() say what
  // was passed over); 2: stopped at a folder check or by Cancel, nothing published; 0: no archive
  // key could be stored; -52: the version-1 archive holds no database "1"; one of the results
  // above; otherwise the failing step's code (index writer). Only result 1 leaves a new archive
  // in the new folder; the version-1 archive is never changed.
  int ReadAllArchived();

  int ConvertedRows() const { return m_nConverted; }
  int FailedRows() const { return m_nFailedRows; }
  int UnreadFiles() const { return m_nUnreadFiles; }
  // The folder or file of the result's cause (in the system's form), and the system's reason
  // (empty where the result names none).
  const CString& ProblemPath() const { return m_strProblemPath; }
  const CString& ProblemReason() const { return m_strProblemReason; }

  // Same folder, the file name's number plus one.
  static CString GetNextDBFile(const CString& strDBFilePath);

  // Test seam (process-wide): every output file may grow by at most |nPages| pages beyond its
  // size when opened, so that a test meets full files; -1 (the default) sets no limit.
  static void SetOutputPageAllowance(int nPages);
  // Test seam (process-wide): |hook| runs with the staging folder's path once that is made,
  // before the run writes anything into it, so that a test can stand in the run's way; an empty
  // function (the default) for none.
  static void SetStagingHook(std::function<void(const CString&)> hook);

 private:
  enum class RowOutcome { Converted, Skipped, Failed, Cancelled, Fatal };

  int CheckFolders();
  int PrepareArchiveKey(const CString& strDataFolder);
  // The paths to read the files from that pass CSourceDatabaseCheck, in their order (a file left
  // with a hot journal is read from its rolled-back copy in |copies|); the others are counted in
  // m_nUnreadFiles and logged with the reason.
  std::vector<CString> ReadableFiles(const std::vector<CString>& files, CSourceCopies& copies);
  unsigned long long CountRows(const std::vector<CString>& files);
  // Converts every row of one version-1 file; false when the run must end (Cancel or a fatal
  // failure, in m_nFatal).
  bool ConvertFile(const CString& strFile, CIndex& index);
  RowOutcome ConvertRow(CSQL& source, LONGLONG lRow, const CString& strFile, CIndex& index);
  // Reads the row, asking for the password while it does not open: 1, -51 after Ignore, 2 after
  // Cancel, or the reader's code.
  int ReadRow(CSQL& source, LONGLONG lRow, CONVERTING_MSG_DATA& record);
  int AskPassword(LONGLONG lPasswordID);
  // Writes the row into the current output file, rolling over at the size limit and when the
  // file is full: 1, or the failing code (m_nFatal set when no output file can be had or the
  // disk is full).
  // |dwMessageSize| is the unpacked message's length, the row's MessageSize.
  int WriteRow(const CONVERTING_MSG_DATA& record, const struct MESSAGE_PARTS& parts,
               const class CPackedMessage& container, DWORD dwMessageSize, int nFlags);
  int RollOver();
  int OpenOutput(const CString& strPath);
  // Notes the output database that did not open; kOutputNotOpened, or kDiskFull when the disk is
  // full (its cause noted at the end of the run).
  int OutputNotOpened(const CString& strPath);
  // After a failed write into the new archive: true when the volume of the staging folder has
  // less room left than the storage layer's bound between a full file and a full disk.
  bool DiskIsFull() const;
  // The result of a run that made no new archive, with its cause noted: the folder or file and
  // the system's reason.
  int NoteCause(int nResult, const CString& strPath, const CString& strReason);
  void Progress();
  void NoteFailure(const CString& strFile, LONGLONG lRow, int nCode);

  CConversionHost& m_host;
  CString m_strArchiveV1Location;
  CString m_strArchiveV25Location;
  BOOL m_bSecure = FALSE;
  CString m_strPasscode;
  ULONGLONG m_ullMaxDBFileSize = 0;

  CString m_strStagingFolder;  // where the run writes, once made
  CString m_strV1ConfigPath;
  CString m_strReadingPassword;
  CString m_strArchiveKey;
  CSQL m_SQL;
  bool m_bOutputHasRows = false;
  unsigned long long m_ullTotal = 0;
  unsigned long long m_ullDone = 0;
  UINT m_nLastPercent = 0;
  int m_nFatal = 0;
  bool m_bCancelled = false;
  int m_nConverted = 0;
  int m_nFailedRows = 0;
  int m_nUnreadFiles = 0;
  CString m_strProblemPath;
  CString m_strProblemReason;
};
