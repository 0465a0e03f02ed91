// The journal of a batch in flight ("Data\Batch.jnl" of the archive folder), so that a run cut
// off between committing a batch and stamping its originals (the client killed, the machine off)
// leaves neither lost mail nor a second row for the same message at the next run. Two batches
// can be in flight, one being written while the one before it is stamped: they take turns with
// a second journal, "Data\Batch2.jnl".
//
// The journal is written whole (temporary file, sync, rename) before each commit of the batch's
// rows, listing the rows and the originals' entry identifiers: state "rows". Once the index
// entries are committed it is written again: state "indexed". It is removed when the batch is
// finished. A run that finds one at its start finishes the interrupted batch first:
//   "rows"     the rows may be committed but their index entries not: the rows and any index
//              entries are removed, and the originals (unstamped) are archived again as usual;
//   "indexed"  rows and entries are durable: the originals still without stamps get them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"
#include "TamberAddIn/Connect.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "TAMBER-BATCH 1 ";

constexpr int kJournals = 2;

fs::path JournalPath(const CString& strArchiveLocation, int nJournal) {
  return platform::ToFsPath(
      (strArchiveLocation + (nJournal == 0 ? u"\\Data\\Batch.jnl" : u"\\Data\\Batch2.jnl")).str());
}

bool WriteDurably(const fs::path& file, const std::string& text) {
  fs::path temp = file;
  temp += ".new";
  bool ok = false;
  {
    platform::UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ok = fd.valid() && write(fd.get(), text.data(), text.size()) ==
                           static_cast<ssize_t>(text.size()) &&
         fsync(fd.get()) == 0;
  }
  ok = ok && rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  platform::UniqueFd folder(open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() && fsync(folder.get()) == 0;
}

// "3.1542" -> (3, 1542); false for anything else (the journal is outside data: checked).
bool ParseRowText(const std::string& text, long long& file, long long& row) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size() || dot > 9 ||
      text.size() - dot - 1 > 18)
    return false;
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.', dot + 1) != std::string::npos)
    return false;
  file = std::stoll(text.substr(0, dot));
  row = std::stoll(text.substr(dot + 1));
  return file > 0 && row > 0;
}

}  // namespace

BOOL CConnect::WriteBatchJournal(BOOL bIndexed) {
  std::string text = std::string(kHeader) + (bIndexed ? "indexed" : "rows") + "\n";
  // Written on the batch-writing thread: the originals' identifiers come from the records, not
  // from the messages.
  for (const MAIL_INFO& info : m_WritingBatch.records) {
    if (info.MessageID <= 0 || info.DBFilePath.IsEmpty() || info.EntryID.IsEmpty()) continue;
    text += BatchRowText(info).ToUtf8() + "\t" + info.EntryID.ToUtf8() + "\n";
  }
  const BOOL bOK =
      WriteDurably(JournalPath(m_strArchiveLocation, m_WritingBatch.journal), text) ? TRUE : FALSE;
  if (!bOK) {
    LOGGER::CBWFuncLog log(u"CConnect::WriteBatchJournal");
    BWLOG_CONDITION(log, u"the batch journal could not be written", LOGGER::SEVERITY_FAILURE);
  }
  return bOK;
}

void CConnect::RemoveBatchJournal(int nJournal) {
  std::error_code ec;
  fs::remove(JournalPath(m_strArchiveLocation, nJournal), ec);
}

void CConnect::FinishInterruptedBatch() {
  // The two batches of a journal each hold other messages: either can be finished first.
  for (int nJournal = 0; nJournal < kJournals; ++nJournal) FinishInterruptedJournal(nJournal);
}

void CConnect::FinishInterruptedJournal(int nJournal) {
  const fs::path file = JournalPath(m_strArchiveLocation, nJournal);
  std::ifstream in(file);
  if (!in) return;
  LOGGER::CBWFuncLog log(u"CConnect::FinishInterruptedBatch");
  std::string header;
  std::getline(in, header);
  const bool bIndexed = header == std::string(kHeader) + "indexed";
  if (!bIndexed && header != std::string(kHeader) + "rows") {
    BWLOG_CONDITION(log, u"unknown batch journal", LOGGER::SEVERITY_FAILURE);
    return;
  }
  log.WriteLog(CString(bIndexed ? u"stamping the originals of an interrupted batch"
                                : u"removing the rows of an interrupted batch"));
  CString strGUID;
  if (bIndexed && ReadArchiveGUID(strGUID) != TAMBER_SUCCESS) return;
  const std::string indexFolder = m_strArchiveLocation.ToUtf8();
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string rowText = line.substr(0, tab);
    long long fileNumber = 0, rowID = 0;
    if (!ParseRowText(rowText, fileNumber, rowID)) continue;
    const CString strRowText = CString::FromUtf8(rowText);
    if (!bIndexed) {
      // A row whose entry could not be removed stays (see CConnect::RemoveBatchRows).
      if (BW_FastFindDeleteDocuments(indexFolder.c_str(), u"DB.ROW", strRowText) != BW_FF_OK)
        continue;
      const CString path =
          m_strArchiveLocation + u"\\Data\\" + CString::FromUtf8(std::to_string(fileNumber));
      if (!fs::exists(platform::ToFsPath(path.str()))) continue;
      CSQL db;
      if (db.OpenDB(path) == TAMBER_SUCCESS) {
        db.DeleteMessage(rowID);
        db.CloseDB();
      }
      continue;
    }
    const CString hex = CString::FromUtf8(line.substr(tab + 1));
    if (hex.GetLength() < 2 || hex.GetLength() % 2) continue;
    std::vector<BYTE> entry(static_cast<size_t>(hex.GetLength() / 2));
    CUtility::HexStringToBin(hex, entry.data(), static_cast<ULONG>(entry.size()));
    platform::ComPtr<IUnknown> object;
    ULONG type = 0;
    // A message that has gone (deleted, or moved with a new identifier) was finished already.
    if (!m_pMapiSession ||
        FAILED(m_pMapiSession->OpenEntry(static_cast<ULONG>(entry.size()),
                                         reinterpret_cast<LPENTRYID>(entry.data()), nullptr,
                                         MAPI_BEST_ACCESS, &type, object.Out())))
      continue;
    auto* message = static_cast<IMessage*>(object.get());
    ULONG guidTag = 0, infoTag = 0;
    GetTamberPropTags(message, &guidTag, &infoTag);
    if (guidTag == 0 || infoTag == 0) continue;
    SPropValue stamps[2]{};
    stamps[0].ulPropTag = guidTag;
    stamps[0].Value.lpszW = const_cast<LPWSTR>(strGUID.GetString());
    stamps[1].ulPropTag = infoTag;
    stamps[1].Value.lpszW = const_cast<LPWSTR>(strRowText.GetString());
    if (SUCCEEDED(message->SetProps(2, stamps, nullptr))) message->SaveChanges(0);
  }
  in.close();
  RemoveBatchJournal(nJournal);
}
