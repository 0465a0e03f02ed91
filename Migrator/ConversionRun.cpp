// The conversion run.
#include "Migrator/ConversionRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "Common/Archive1/CArch1ConfigSQL.h"
#include "Common/Index/CIndex.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Migrator/ArchiveKeyWriter.h"
#include "Migrator/ArchiveStaging.h"
#include "Migrator/MessageRepacker.h"
#include "Migrator/Resource.h"
#include "Migrator/SourceCopies.h"
#include "Migrator/SourceDatabaseCheck.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/PrivateFiles.h"

namespace {

// Pages an output file may grow by after it is opened; a negative value sets no cap. OpenOutput
// reads it at each opening, so a change does not reach a file that is already open.
std::atomic<int> g_outputPageAllowance{-1};
std::mutex g_stagingHookLock;
std::function<void(const CString&)> g_stagingHook;  // guarded by g_stagingHookLock

// The row record of one version-1 message; its message block goes with it.
struct RowRecord {
  CONVERTING_MSG_DATA data;
  RowRecord() = default;
  ~RowRecord() { Free(); }
  RowRecord(const RowRecord&) = delete;
  RowRecord& operator=(const RowRecord&) = delete;
  // Clears the handle and the size as well, so that ConvertRow can release the block early and the
  // destructor then finds nothing to free.
  void Free() {
    if (data.hMsgData) GlobalFree(data.hMsgData);
    data.hMsgData = nullptr;
    data.dwMsgSize = 0;
  }
};

// Cuts after the last separator of either kind. Without one, cut stays -1 and Mid(0) returns the
// whole text.
CString FileNameOf(const CString& strPath) {
  int cut = -1;
  for (int i = 0; i < strPath.GetLength(); ++i) {
    if (strPath[i] == u'\\' || strPath[i] == u'/') cut = i;
  }
  return strPath.Mid(cut + 1);
}

// Reads the leading decimal digits and stops at the first other character: "125x" gives 125, and
// an empty text gives 0.
ULONGLONG ParseFileTime(const CString& text) {
  ULONGLONG value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<ULONGLONG>(text[i] - u'0');
  }
  return value;
}

// Carries GUID.dat over; a version-1 archive without one gives a new archive without one.
void CopyArchiveIdentifier(const CString& strFrom, const CString& strTo) {
  std::error_code ec;
  const std::filesystem::path target = platform::ToFsPath(strTo.str());
  if (std::filesystem::copy_file(platform::ToFsPath(strFrom.str()), target,
                                 std::filesystem::copy_options::none, ec)) {
    // The copy takes over the permissions of the source file, which may be wider; the new
    // archive's file is for its owner alone.
    chmod(target.c_str(), 0600);
  }
}

// Why the output database |strPath| did not open, as far as the system says: its reason for
// refusing to make or write the file, else that no database could be made in it.
CString OutputProblem(const CString& strPath) {
  const std::filesystem::path file = platform::ToFsPath(strPath.str());
  // errno is cleared before the attempt and again after a successful one, because calls that
  // succeed may leave an old value in it, which would then be reported as the reason.
  errno = 0;
  if (platform::CreatePrivateFileIfMissing(file)) {
    if (std::FILE* stream = std::fopen(file.c_str(), "r+b")) {
      std::fclose(stream);
      errno = 0;
    }
  }
  if (errno != 0) return CString::FromUtf8(std::generic_category().message(errno));
  return u"it is no archive database and none could be made in its place";
}

}  // namespace

CConversionRun::CConversionRun(CConversionHost& host, const CString& strArchiveV1Location,
                               const CString& strArchiveV25Location, const COptions& options)
    : m_host(host),
      m_strArchiveV1Location(strArchiveV1Location),
      m_strArchiveV25Location(strArchiveV25Location),
      m_bSecure(options.IsSecure()),
      m_strPasscode(options.IsSecure() ? options.GetPasscode() : CString()),
      m_ullMaxDBFileSize(options.GetMaxDBFileSize()) {}

CString CConversionRun::GetNextDBFile(const CString& strDBFilePath) {
  return CSQL::GetNewFileName(strDBFilePath);
}

void CConversionRun::SetOutputPageAllowance(int nPages) { g_outputPageAllowance = nPages; }

void CConversionRun::SetStagingHook(std::function<void(const CString&)> hook) {
  std::lock_guard guard(g_stagingHookLock);
  g_stagingHook = std::move(hook);
}

// A full volume also makes an opening fail, so it is tested first and reported as kDiskFull,
// without a path or reason; ReadAllArchived fills those in later. Otherwise the file and the
// system's reason are kept for the report.
int CConversionRun::OutputNotOpened(const CString& strPath) {
  if (DiskIsFull()) return kDiskFull;
  m_strProblemPath = strPath;
  m_strProblemReason = OutputProblem(strPath);
  return kOutputNotOpened;
}

// Answers false until ReadAllArchived has set the staging folder. After that, the volume counts as
// full as soon as its free space is under the threshold, not just when no byte is left.
bool CConversionRun::DiskIsFull() const {
  return !m_strStagingFolder.IsEmpty() &&
         CUtility::GetDeviceFreeSpace(m_strStagingFolder.GetString()) <
             TAMBER_MIN_FREE_SPACE_FOR_DB_FULL;
}

// Keeps the path and reason for the caller's report and hands nResult back, so that a failing step
// can record its cause and return in one statement.
int CConversionRun::NoteCause(int nResult, const CString& strPath, const CString& strReason) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::NoteCause");
  m_strProblemPath = strPath;
  m_strProblemReason = strReason;
  m_host.HideProgress();
  log.LogFormat(u"%s: %s", strPath.GetString(), m_strProblemReason.GetString());
  log.LogReturn(nResult);
  return nResult;
}

// Opens an output file and applies the page allowance to it. The allowance counts from the pages
// already in use: a new database of 12 pages with an allowance of 5 is capped at 17. Each file
// begun by a rollover gets its own cap.
int CConversionRun::OpenOutput(const CString& strPath) {
  const int nRet = m_SQL.OpenDB(strPath);
  const int allowance = g_outputPageAllowance;
  if (nRet == TAMBER_SUCCESS && allowance >= 0) {
    // A cap below the pages in use answers the pages in use.
    m_SQL.SetMaxPageCount(m_SQL.SetMaxPageCount(1) + allowance);
  }
  return nRet;
}

// Refuses a target that holds something and a source that is missing or empty. The user has been
// told by message box in both cases, hence the result kStoppedByUser instead of an error of its
// own.
int CConversionRun::CheckFolders() {
  if (CArchiveStaging::IsNonEmptyFolder(m_strArchiveV25Location)) {
    m_host.ShowMessage(IDS_TARGET_NOT_EMPTY);
    m_host.HideProgress();
    return kStoppedByUser;
  }
  if (!CArchiveStaging::IsNonEmptyFolder(m_strArchiveV1Location)) {
    m_host.ShowMessage(IDS_SOURCE_EMPTY);
    m_host.HideProgress();
    return kStoppedByUser;
  }
  return TAMBER_SUCCESS;
}

int CConversionRun::PrepareArchiveKey(const CString& strDataFolder) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::PrepareArchiveKey");
  // A secured archive needs a real key: without one every container would be stored in clear
  // while its row claims to be secured.
  m_strArchiveKey = CArchiveKeyWriter::CreateArchiveKey();
  CString strEncrypted;
  // Starts as a failure, so that an empty key or a failed encryption, both of which skip the
  // store, end in the error branch below.
  int nRet = 0;
  if (m_strArchiveKey.IsEmpty()) {
    BWLOG_CONDITION(log, u"if( strArchiveKey.IsEmpty( ) )", LOGGER::SEVERITY_FAILURE);
  } else if (CUtility::EncryptData(m_strPasscode, m_strArchiveKey, strEncrypted)) {
    nRet =
        CArchiveKeyWriter::SetEncryptedEncryptionKey(strDataFolder, m_strArchiveKey, strEncrypted);
  }
  if (nRet != TAMBER_SUCCESS) {
    m_host.ShowMessage(m_strArchiveKey.IsEmpty() ? IDS_NO_ARCHIVE_KEY : IDS_SET_PASSWORD_FAILED);
    m_host.HideProgress();
    m_strArchiveKey.Empty();
    return 0;
  }
  return TAMBER_SUCCESS;
}

// Adds up the highest row numbers, not the rows themselves, because ConvertFile steps through
// every number up to that maximum, gaps included. Two files ending at rows 120 and 80 give 200
// steps. A file that does not open adds nothing.
unsigned long long CConversionRun::CountRows(const std::vector<CString>& files) {
  unsigned long long total = 0;
  for (const CString& file : files) {
    CSQL db;
    if (!db.OpenDBForRead(file)) continue;
    const LONGLONG lMax = db.GetMaxRowIDInTBWMessages();
    // A negative answer, cast to unsigned, would become a huge total and hold the percentage at 0.
    if (lMax > 0) total += static_cast<unsigned long long>(lMax);
    db.CloseReadDB();
  }
  return total;
}

void CConversionRun::Progress() {
  ++m_ullDone;
  // Kept within 0..100 also when counting saw fewer rows than there are (or none).
  const UINT percent =
      m_ullTotal == 0
          ? 100u
          : static_cast<UINT>(std::min<unsigned long long>(100, m_ullDone * 100 / m_ullTotal));
  // ReportProgress waits for the window, so it is called only when the whole percent changes: with
  // 1000 rows, steps 250 to 259 all give 25 and cause one report.
  if (percent != m_nLastPercent) {
    m_nLastPercent = percent;
    m_host.ReportProgress(percent);
  }
}

void CConversionRun::NoteFailure(const CString& strFile, LONGLONG lRow, int nCode) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::NoteFailure");
  ++m_nFailedRows;
  log.LogFormat(u"Message %lld of %s not converted: %d", static_cast<long long>(lRow),
                strFile.GetString(), nCode);
}

// Turns the user's answer into a result for ReadRow. The prompt appears even when conf cannot be
// opened, then without the stored details. Passing over gives TAMBER_ERROR_WRONG_PASSWORD, which
// fails this one message; any answer other than IDOK or IDIGNORE ends the run.
int CConversionRun::AskPassword(LONGLONG lPasswordID) {
  CArch1ConfigSQL config;
  PASSWORD_INFO info;
  // Read-only: a version-1 archive without "conf" keeps having none.
  if (config.OpenConfigDB(m_strV1ConfigPath) == TAMBER_SUCCESS) {
    config.GetPasswordInfo(lPasswordID, &info);
    config.CloseConfigDB();
  }
  CString typed;
  const INT_PTR answer =
      m_host.AskPassword(info.FullUserName, info.Hint, ParseFileTime(info.DateOfChange), typed);
  if (answer == IDOK) {
    // Kept for the following rows too, so messages secured under the same password do not ask
    // again.
    m_strReadingPassword = typed;
    return TAMBER_SUCCESS;
  }
  return answer == IDIGNORE ? TAMBER_ERROR_WRONG_PASSWORD : kStoppedByUser;
}

// Repeats the read with each newly typed password until the row opens, another error comes up or
// the user gives up. A wrong-password result that leaves this method therefore means that the user
// passed the message over.
int CConversionRun::ReadRow(CSQL& source, LONGLONG lRow, CONVERTING_MSG_DATA& record) {
  for (;;) {
    const int nRet = source.GetConvertingMsgData(lRow, m_strReadingPassword, &record);
    if (nRet != TAMBER_ERROR_WRONG_PASSWORD) return nRet;
    const int nAnswer = AskPassword(record.PasswordID);
    if (nAnswer != TAMBER_SUCCESS) return nAnswer;
  }
}

// Closes the full output file and goes on in the next one. A failure is recorded in m_nFatal,
// which makes ConvertRow report Fatal and ends the run, since there is no open file left to write
// to.
int CConversionRun::RollOver() {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::RollOver");
  const CString next = GetNextDBFile(m_SQL.GetDBFilePath());
  m_SQL.CloseDB();
  const int nRet = OpenOutput(next);
  // The new file is empty: WriteRow must place a row in it before the size limit or a full
  // database may cause another rollover.
  m_bOutputHasRows = false;
  if (nRet != TAMBER_SUCCESS) {
    BWLOG_CONDITION(log, u"error in m_SQL.OpenDB", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_SQL.OpenDB - %s returned %d", next.GetString(), nRet);
    m_nFatal = OutputNotOpened(next);
    return m_nFatal;
  }
  return nRet;
}

int CConversionRun::WriteRow(const CONVERTING_MSG_DATA& record, const MESSAGE_PARTS& parts,
                             const CPackedMessage& container, DWORD dwMessageSize, int nFlags) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::WriteRow");
  const CString summary = CMessageRepacker::GetBodySummary(parts.Body, m_bSecure);
  // MessageSize is the message's own size, as the add-in stores it, not the container's: the
  // search program shows it as the message's size, and a reader bounds the unpacked message by
  // twice this figure, which the message's own length always meets.
  auto add = [&] {
    // Used for the first attempt and for the repeat after a rollover, with the same values. In a
    // secured archive the attachment list is withheld from the row.
    return m_SQL.AddMessage(record.Sender, record.SenderMail, record.MailTo, record.Subject,
                            summary, parts.MessageDT, record.FolderPath, nFlags,
                            static_cast<int>(dwMessageSize), container.Size(), container.Data(),
                            m_bSecure ? nullptr : &parts.Attachments, record.EntryDT);
  };
  // The file is closed and the next one begun once it has reached the size limit, as the add-in
  // does; a file always takes at least one row.
  if (m_bOutputHasRows && static_cast<ULONGLONG>(m_SQL.GetEstimatedSize()) >= m_ullMaxDBFileSize) {
    BWLOG_CONDITION(log, u"if( m_SQL.GetEstimatedSize( ) >= m_ullMaxDBFileSize )",
                    LOGGER::SEVERITY_TRACE);
    if (RollOver() != TAMBER_SUCCESS) return m_nFatal;
  }
  int nRet = add();
  // A full file that already has rows gets one repeat in a fresh file. Without rows a fresh file
  // would be no better, so the error stands and becomes kDiskFull below.
  if (nRet == TAMBER_ERROR_DB_FULL && m_bOutputHasRows) {
    BWLOG_CONDITION(log, u"TAMBER_ERROR_DB_FULL == nRet", LOGGER::SEVERITY_TRACE);
    if (RollOver() != TAMBER_SUCCESS) return m_nFatal;
    nRet = add();
  }
  if (nRet == TAMBER_ERROR_DB_FULL || (nRet != TAMBER_SUCCESS && DiskIsFull())) {
    // Even a fresh file takes no row, or the volume has no room left: nothing further can be
    // written.
    m_nFatal = kDiskFull;
  }
  if (nRet == TAMBER_SUCCESS) m_bOutputHasRows = true;
  return nRet;
}

// Takes one message from the old row to the new row and its index entry: read, repack, write,
// index. A failure normally costs this message alone; Fatal is returned only when m_nFatal is set
// and no further row can be written.
CConversionRun::RowOutcome CConversionRun::ConvertRow(CSQL& source, LONGLONG lRow,
                                                      const CString& strFile, CIndex& index) {
  RowRecord row;
  const int nRead = ReadRow(source, lRow, row.data);
  if (nRead == kStoppedByUser) return RowOutcome::Cancelled;
  // Tested before the read result, so that a deleted message whose content cannot be read is
  // skipped and not counted as failed.
  if (row.data.Deleted != 0) return RowOutcome::Skipped;
  // TAMBER_ERROR_NO_DATA alone does not tell a gap from a damaged row; the second query does. A
  // row that exists but has no data falls through and counts as failed.
  if (nRead == TAMBER_ERROR_NO_DATA && source.IsMailSetAsDeleted(lRow) < 0) {
    return RowOutcome::Skipped;  // no such row: a gap in the numbering
  }
  if (nRead != TAMBER_SUCCESS) {
    NoteFailure(strFile, lRow, nRead);
    return RowOutcome::Failed;
  }

  MESSAGE_PARTS parts;
  CMessageRepacker::ReadMsgData(row.data.hMsgData, &parts);
  CPackedMessage container;
  const int nPacked = CMessageRepacker::Compress(row.data.EntryName, m_strArchiveKey, container,
                                                 row.data, m_bSecure);
  // Must be taken before Free, which sets the size to 0. The block itself is no longer needed,
  // because the parts and the container have been made from it.
  const DWORD dwMessageSize = row.data.dwMsgSize;
  row.Free();
  if (nPacked != 1) {
    // A row is never written without its container.
    NoteFailure(strFile, lRow, nPacked);
    return RowOutcome::Failed;
  }
  const int nFlags = CMessageRepacker::GetNewFlags(row.data.Flags, m_bSecure);
  const int nWrite = WriteRow(row.data, parts, container, dwMessageSize, nFlags);
  if (nWrite != TAMBER_SUCCESS) {
    NoteFailure(strFile, lRow, nWrite);
    return m_nFatal != 0 ? RowOutcome::Fatal : RowOutcome::Failed;
  }

  // Asked right after the insert, while the last row is the one just written. The file path for
  // the index is likewise read after WriteRow, which may have rolled over to another file.
  const LONGLONG lNewRow = m_SQL.GetLastRowIDInTBWMessages();
  CString date;
  date.Format(u"%llu", static_cast<unsigned long long>(parts.MessageDT));
  const CString subject = CMessageRepacker::GetIndexSubject(row.data.Flags, row.data.Subject);
  const CString all =
      CMessageRepacker::GetAllIndexData(subject, parts.Body, row.data.MailTo, parts.MailCc,
                                        parts.MailBcc, row.data.Sender, row.data.SenderMail);
  const int nIndex = index.AddBuffer(CMessageRepacker::GetDBRowText(m_SQL.GetDBFilePath(), lNewRow),
                                     row.data.Sender, row.data.MailTo, date, subject, all);
  if (nIndex != TAMBER_SUCCESS) {
    // A row that the index cannot find is taken out again, as the add-in does.
    m_SQL.DeleteMessage(lNewRow);
    NoteFailure(strFile, lRow, nIndex);
    if (!DiskIsFull()) return RowOutcome::Failed;
    m_nFatal = kDiskFull;
    return RowOutcome::Fatal;
  }
  ++m_nConverted;
  return RowOutcome::Converted;
}

// Returns the paths to read from, which may be copies held by |copies|; that object must outlive
// the use of the list. Files that fail either test are counted and logged, and the rest are
// converted without them.
std::vector<CString> CConversionRun::ReadableFiles(const std::vector<CString>& files,
                                                   CSourceCopies& copies) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::ReadableFiles");
  std::vector<CString> readable;
  for (const CString& file : files) {
    CString problem;
    const CString path = copies.ReadablePath(file, problem);
    if (!path.IsEmpty() && CSourceDatabaseCheck::IsReadable(path, problem)) {
      if (path != file) log.LogFormat(u"%s is read from its rolled-back copy", file.GetString());
      readable.push_back(path);
      continue;
    }
    ++m_nUnreadFiles;
    BWLOG_CONDITION(log, u"archive file cannot be read", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"strDBFile = %s: %s", file.GetString(), problem.GetString());
  }
  return readable;
}

// Converts the rows of one source file. False stops the whole run (cancelled, or nothing more can
// be written); a file that does not open returns true, so that the next one still gets its turn.
bool CConversionRun::ConvertFile(const CString& strFile, CIndex& index) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::ConvertFile");
  log.LogFormat(u"strFile: %s", strFile.GetString());
  CSQL source;
  if (!source.OpenDBForRead(strFile)) {
    BWLOG_CONDITION(log, u"DB.OpenDBForRead( strDBFilePath ) failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"strDBFile = %s", strFile.GetString());
    ++m_nUnreadFiles;
    return true;
  }
  const LONGLONG lMax = source.GetMaxRowIDInTBWMessages();
  bool bGoOn = true;
  for (LONGLONG i = 1; bGoOn && i <= lMax; ++i) {
    log.LogFormat(u"Converting %lld of %lld", static_cast<long long>(i),
                  static_cast<long long>(lMax));
    // Counted before the conversion, so that gaps, skipped and failed rows advance the display as
    // well, matching the total from CountRows.
    Progress();
    switch (ConvertRow(source, i, FileNameOf(strFile), index)) {
      case RowOutcome::Cancelled:
        m_bCancelled = true;
        m_host.HideProgress();
        bGoOn = false;
        break;
      case RowOutcome::Fatal:
        bGoOn = false;
        break;
      default:
        break;
    }
  }
  source.CloseReadDB();
  return bGoOn;
}

// Runs the conversion: check the folders, find readable sources, prepare the staging folder, store
// the key, copy the rows, publish. Until Prepare succeeds there is nothing to undo; afterwards
// every failing path must call Discard. Single failed rows or unreadable files do not fail the
// run; they are counted, and the archive is published with the rest.
int CConversionRun::ReadAllArchived() {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::ReadAllArchived");
  CArchiveStaging staging(m_strArchiveV25Location);
  // Comes before the folder check, because a leftover mark by itself would make the target count
  // as not empty.
  staging.RemoveMarkLeftInTarget();
  int nRet = CheckFolders();
  if (nRet != TAMBER_SUCCESS) {
    log.LogReturn(nRet);
    return nRet;
  }
  const CString v1DataFolder = m_strArchiveV1Location + u"\\Data";
  std::vector<CString> files;
  CUtility::GetArchiveDataFiles(m_strArchiveV1Location, files);
  if (files.empty()) {
    log.LogReturn(TAMBER_ERROR_NO_DATA);
    return TAMBER_ERROR_NO_DATA;
  }
  // Every version-1 file is read where it lies, or from a copy when a killed client left a
  // journal beside it; the copies live as long as the run.
  CSourceCopies copies;
  CString confProblem;
  // An empty path is only logged: conf serves the password prompt, and messages can be converted
  // without it.
  m_strV1ConfigPath = copies.ReadablePath(v1DataFolder + u"\\conf", confProblem);
  if (m_strV1ConfigPath.IsEmpty())
    log.LogFormat(u"conf cannot be read: %s", confProblem.GetString());
  // Damaged files are known before anything is written: when none can be read, nothing is made.
  files = ReadableFiles(files, copies);
  if (files.empty()) {
    m_host.HideProgress();
    log.LogFormat(u"converted %d, failed %d, unreadable files %d", m_nConverted, m_nFailedRows,
                  m_nUnreadFiles);
    log.LogReturn(kNothingReadable);
    return kNothingReadable;
  }
  switch (staging.Prepare()) {
    case CArchiveStaging::Prepared::Ready:
      break;
    case CArchiveStaging::Prepared::NotOurs:
      return NoteCause(kStagingNotOurs, staging.StagingFolder(), staging.Problem());
    case CArchiveStaging::Prepared::NotMade:
      return NoteCause(kStagingNotMade, staging.StagingFolder(), staging.Problem());
  }
  // From here on DiskIsFull measures the volume of this folder.
  m_strStagingFolder = staging.StagingFolder();
  {
    std::lock_guard guard(g_stagingHookLock);
    // Called with the lock held, so the hook must not call SetStagingHook, which would wait for
    // the same lock.
    if (g_stagingHook) g_stagingHook(staging.StagingFolder());
  }
  const CString dataFolder = staging.StagingFolder() + u"\\Data";
  // The key row is stored before any message is written, so that no container is made under a key
  // the archive does not hold.
  if (m_bSecure && PrepareArchiveKey(dataFolder) != TAMBER_SUCCESS) {
    staging.Discard();
    log.LogReturn(0);
    return 0;
  }
  CUtility::CreateDir(dataFolder);
  CopyArchiveIdentifier(v1DataFolder + u"\\GUID.dat", dataFolder + u"\\GUID.dat");

  nRet = TAMBER_SUCCESS;
  {
    CIndex index;
    const std::string indexFolder = staging.StagingFolder().ToUtf8();
    const int nErr = index.Init(indexFolder.c_str(), 1);
    if (nErr != TAMBER_SUCCESS) {
      m_host.HideProgress();
      m_host.ShowMessage(IDS_INDEX_FAILED);
      BWLOG_CONDITION(log, u"if( nErr != TAMBER_SUCCESS )", LOGGER::SEVERITY_FAILURE);
      staging.Discard();
      log.LogReturn(nErr);
      return nErr;
    }
    nRet = OpenOutput(dataFolder + u"\\1");
    if (nRet != TAMBER_SUCCESS) {
      BWLOG_CONDITION(log, u"m_SQL.OpenDB failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"m_SQL.OpenDB returned %d", nRet);
      nRet = OutputNotOpened(dataFolder + u"\\1");
      m_host.HideProgress();
    } else {
      m_ullTotal = CountRows(files);
      for (const CString& file : files) {
        if (!ConvertFile(file, index)) break;
      }
      if (m_bCancelled) nRet = kStoppedByUser;
      // Both values stay unset when the loop ran through, even if every row failed; nRet is then
      // still TAMBER_SUCCESS.
      if (m_nFatal != 0) nRet = m_nFatal;
    }
    // Closed on the failing path too: the database must be shut before its folder is renamed or
    // removed.
    m_SQL.CloseDB();
  }  // the index writer is closed here, before the folder moves

  if (nRet == kDiskFull) {
    // Names the target folder, since the staging folder in which the space ran out is removed
    // below.
    nRet = NoteCause(kDiskFull, staging.TargetFolder(),
                     CString::FromUtf8(std::generic_category().message(ENOSPC)));
  }
  if (nRet == TAMBER_SUCCESS && !staging.Publish()) {
    nRet = NoteCause(kNotPublished, staging.TargetFolder(), staging.Problem());
  }
  if (nRet != TAMBER_SUCCESS) {
    // Comes after NoteCause has copied the reason. A failed Publish leaves the staging folder in
    // place, so this also clears up after it.
    staging.Discard();
  } else if (m_nLastPercent != 100) {
    // Reached when no row was counted, or when fewer steps were made than counted, for example
    // because a file no longer opened; a finished run still ends at 100.
    m_nLastPercent = 100;
    m_host.ReportProgress(100);
  }
  log.LogFormat(u"converted %d, failed %d, unreadable files %d", m_nConverted, m_nFailedRows,
                m_nUnreadFiles);
  log.LogReturn(nRet);
  return nRet;
}
