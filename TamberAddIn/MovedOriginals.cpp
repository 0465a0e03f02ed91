// Finding the originals of a cut-off batch that the user moved before the next run: a move gives
// a message a new entry identifier but keeps its search key (PR_SEARCH_KEY), which the batch's
// journal names. Only a replay asks, and only for originals that no longer open by their
// identifier, so a look through every folder of the store is affordable there.
#include <memory>
#include <set>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiRestriction.h"
#include "TamberAddIn/CaptureTags.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"
#include "TamberAddIn/MapiTableRows.h"

namespace {

struct RowsFree {
  void operator()(LPSRowSet rows) const { FreeProws(rows); }
};

}  // namespace

std::multimap<CString, CString> CConnect::FindMovedOriginals(
    IMsgStore* pStore, const std::vector<CBatchJournalFile::Entry>& entries,
    const CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::FindMovedOriginals");
  std::multimap<CString, CString> found;
  std::set<CString> keys, named;
  for (const CBatchJournalFile::Entry& entry : entries) {
    if (!entry.strSearchKey.IsEmpty()) keys.insert(entry.strSearchKey);
    named.insert(entry.strEntryID);
  }
  if (keys.empty() || m_ulPropGuidTag == 0) return found;
  platform::ComPtr<IMAPIFolder> subtree(GetPSTSubtreeFolder(pStore));
  if (!subtree) return found;
  CEntryIdList folders;
  platform::ComPtr<IMAPITable> hierarchy;
  SPropTagArray idColumn{1, {PR_ENTRYID}};
  HRESULT hr = subtree->GetHierarchyTable(CONVENIENT_DEPTH, hierarchy.Out());
  if (SUCCEEDED(hr)) hr = hierarchy->SetColumns(&idColumn, 0);
  if (SUCCEEDED(hr)) hr = QueryAllBinaries(hierarchy.get(), PR_ENTRYID, folders, log);
  if (FAILED(hr)) {
    LogMapiFailure(log, u"the folders of the store could not be listed",
                   u"the hierarchy table returned 0x%08lx", hr);
    return found;
  }

  // Not stamped with this archive, as the walk selects (an original that the cut-off run
  // finished carries the stamp), and with one of the keys.
  std::vector<std::vector<BYTE>> keyBytes;
  std::vector<SPropValue> keyValues(keys.size());
  std::vector<SRestriction> anyKey(keys.size());
  for (const CString& key : keys) {
    const size_t i = keyBytes.size();
    keyBytes.emplace_back(static_cast<size_t>(key.GetLength() / 2));
    CUtility::HexStringToBin(key, keyBytes[i].data(), static_cast<ULONG>(keyBytes[i].size()));
    keyValues[i].ulPropTag = capture_tags::PR_SEARCH_KEY;
    keyValues[i].Value.bin = {static_cast<ULONG>(keyBytes[i].size()), keyBytes[i].data()};
    anyKey[i].rt = RES_PROPERTY;
    anyKey[i].res.resProperty = {RELOP_EQ, capture_tags::PR_SEARCH_KEY, &keyValues[i]};
  }
  SPropValue guidValue{};
  guidValue.ulPropTag = m_ulPropGuidTag;
  guidValue.Value.lpszW = const_cast<LPWSTR>(strGUID.GetString());
  SRestriction parts[2]{};
  parts[0].rt = RES_PROPERTY;
  parts[0].res.resProperty = {RELOP_NE, m_ulPropGuidTag, &guidValue};
  parts[1].rt = RES_OR;
  parts[1].res.resOr = {static_cast<ULONG>(anyKey.size()), anyKey.data()};
  SRestriction restriction{};
  restriction.rt = RES_AND;
  restriction.res.resAnd = {2, parts};

  const auto search = [&](IMAPIFolder* pFolder) {
    platform::ComPtr<IMAPITable> contents;
    SizedPropTagArray<2> columns;
    columns.aulPropTag = {PR_ENTRYID, capture_tags::PR_SEARCH_KEY};
    LPSRowSet raw = nullptr;
    HRESULT hrFolder = pFolder->GetContentsTable(0, contents.Out());
    if (SUCCEEDED(hrFolder)) hrFolder = contents->SetColumns(columns.get(), 0);
    if (SUCCEEDED(hrFolder)) hrFolder = contents->Restrict(&restriction, 0);
    if (SUCCEEDED(hrFolder))
      hrFolder = QueryAllRows(contents.get(), static_cast<ULONG>(keys.size()), &raw, log);
    if (FAILED(hrFolder)) {
      LogMapiFailure(log, u"the messages of a folder could not be listed",
                     u"the contents table returned 0x%08lx", hrFolder);
      return;
    }
    std::unique_ptr<SRowSet, RowsFree> rows(raw);
    for (ULONG r = 0; r < rows->cRows; ++r) {
      const SRow& row = rows->aRow[r];
      if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_ENTRYID ||
          row.lpProps[1].ulPropTag != capture_tags::PR_SEARCH_KEY)
        continue;
      // A copy keeps the search key too: an original still where it was is not another's.
      const CString strEntryID = EntryIdText(row.lpProps[0].Value.bin);
      if (!named.count(strEntryID))
        found.emplace(EntryIdText(row.lpProps[1].Value.bin), strEntryID);
    }
  };
  search(subtree.get());
  for (size_t f = 0; f < folders.size(); ++f) {
    std::vector<std::uint8_t> id = folders.At(f);
    const SBinary entry{static_cast<ULONG>(id.size()), id.data()};
    platform::ComPtr<IMAPIFolder> folder(
        OpenFolder(pStore, entry, log, u"a folder of the store could not be opened"));
    if (folder) search(folder.get());
  }
  log.LogFormat(u"moved originals found: %d", static_cast<int>(found.size()));
  return found;
}
