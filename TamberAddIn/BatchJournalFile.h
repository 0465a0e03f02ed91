// The journal files of batches in flight, in the Data folder of an archive: their names, reading
// and writing one whole, and the temporary files a killed client leaves.
//
// A journal lives in a numbered slot: slot 0 is "Batch.jnl", slot n "Batch<n+1>.jnl". A run
// writes its two batches in flight under two slots that no journal holds when it starts, since
// the journal of another store (another mail profile of the same user, sharing the archive)
// stays where it is until a run that has that store finishes it.
//
// The text: a header "TAMBER-BATCH 4 rows" or "TAMBER-BATCH 4 indexed", the line
// "STORE <hex>" naming the store of the batch's messages (its PR_STORE_ENTRYID), the line
// "ARCHIVE <identifier>" naming the archive of its rows (the text of its GUID.dat), then one line
// per written record: its row text ("3.1542"), its message's entry identifier in hex, the row's
// EntryDT and the message's search key in hex (empty when it has none), tab-separated. A row id
// alone does not say whose a row is (ids are the largest + 1, so another writer may hold it by
// now): its EntryDT, written by the same insert, does. A message the user moves gets a new entry
// identifier but keeps its search key, by which it is found again. Journals of the third format
// name no search key, of the second no archive and mark no row, of the first no store.
#pragma once

#include <filesystem>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CBatchJournalFile {
 public:
  struct Entry {
    CString strRowText;  // checked: "<file number>.<row>", both decimal and above 0
    long long llFile = 0;
    long long llRow = 0;
    CString strEntryID;  // the original's entry identifier, upper-case hex
    // The EntryDT its row was written with; 0 in journals of the earlier formats.
    ULONGLONG ullEntryDT = 0;
    // The original's search key, upper-case hex; empty in journals of the earlier formats.
    CString strSearchKey;
  };

  enum class ReadResult { Read, Missing, Unknown };

  // The file of |nSlot| in the Data folder of the archive folder |strArchiveLocation|.
  static std::filesystem::path SlotPath(const CString& strArchiveLocation, int nSlot);
  // The slots that hold a journal, in order.
  static std::vector<int> UsedSlots(const CString& strArchiveLocation);
  // The files of every journal in the Data folder of |dataFolder| (for moving an archive).
  static std::vector<std::filesystem::path> JournalFiles(const std::filesystem::path& dataFolder);
  // Removes every journal in |dataFolder|: its archive's data is going.
  static void RemoveAll(const std::filesystem::path& dataFolder);
  // Removes the temporary files of journals whose writing a kill cut off ("Batch.jnl.<6
  // characters>.new"): never renamed into place, they hold nothing a run needs. Only while no
  // other run can be writing a journal of the archive (CArchiveRunLock held).
  static void RemoveLeftovers(const CString& strArchiveLocation);

  // Writes the journal whole (platform::ReplaceFileSynced). False when any step fails.
  bool Write(const std::filesystem::path& file) const;
  // Reads |file|: Missing when there is none, Unknown for a header of no known format. Lines
  // that are not entries, and entries that cannot be read (a number no integer holds, a mark
  // missing), are passed over: nothing the file holds makes it throw.
  ReadResult Read(const std::filesystem::path& file);

  bool m_bIndexed = false;
  // Upper-case hex of the batch's store (PR_STORE_ENTRYID); empty in a journal of the first
  // format.
  CString m_strStoreID;
  // The identifier of the archive of its rows; empty in a journal of the earlier formats.
  CString m_strArchiveGUID;
  // True when every entry carries the EntryDT of its row (the current format).
  bool m_bMarksRows = false;
  std::vector<Entry> m_entries;
};
