// CSearchResults: keeping, filing and showing the records of one search.
#include "TamberSearchUtility/Search/CSearchResults.h"

#include <algorithm>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"
#include "TamberSearchUtility/Search/ISearchView.h"

namespace {

// Files |record| under |key|; true when the key is new.
bool File(std::map<CString, CSearchResults::RECORDS>& map, const CString& key,
          const SEARCH_RESULT* record) {
  // try_emplace leaves an existing entry alone, so a known key just gains one more record, in
  // order of arrival.
  auto [it, added] = map.try_emplace(key);
  it->second.push_back(record);
  return added;
}

}  // namespace

CString CSearchResults::DateText(const CString& strFileTime) {
  FILETIME ft = CUtility::ULongLongToFileTime(archive1::ParseUnsignedText(strFileTime));
  return CUtility::FileTimeToDateTimeString(&ft);
}

void CSearchResults::InsertResult(const SEARCH_RESULT* pInfo) {
  LOGGER::CBWFuncLog log(u"CSearchPage::InsertResult");
  if (pInfo == nullptr) {
    BWLOG_CONDITION(log, u"if( NULL == pInfo )", LOGGER::SEVERITY_FAILURE);
    return;
  }
  // The view is called with this lock held, and std::mutex is not recursive: a view method that
  // called back into this object would deadlock.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Each record has its own allocation, so the pointers in the maps and in m_vecDisplayed stay
  // valid when this vector grows.
  m_vecResults.push_back(std::make_unique<SEARCH_RESULT>(*pInfo));
  const SEARCH_RESULT* copy = m_vecResults.back().get();
  m_view.InsertRow(*copy, DateText(copy->MessageDT));
  if (File(m_mapSenders, copy->Sender, copy)) m_view.AddSender(copy->Sender);
  int start = 0;
  // For "a; b" (length 4) the first round takes "a" and moves start to 2, the second finds no
  // further ";" and takes " b", trimmed to "b", and start 5 ends the loop. Empty pieces, as after
  // a trailing ";", are skipped.
  while (start <= copy->MailTo.GetLength()) {
    int end = copy->MailTo.Find(u';', start);
    if (end < 0) end = copy->MailTo.GetLength();
    CString piece = copy->MailTo.Mid(start, end - start);
    piece.Trim();
    if (!piece.IsEmpty() && File(m_mapRecipients, piece, copy)) m_view.AddRecipient(piece);
    start = end + 1;
  }
}

// The caller holds m_mutex. Rows are only added, never removed, so a list that was not emptied
// first would show old and new rows together.
void CSearchResults::DisplayLocked(const RECORDS& records) {
  m_vecDisplayed = records;
  for (const SEARCH_RESULT* record : records)
    m_view.InsertRow(*record, DateText(record->MessageDT));
  m_view.SetResultsCount(static_cast<int>(records.size()));
}

void CSearchResults::Display(const RECORDS& records) {
  std::lock_guard<std::mutex> lock(m_mutex);
  DisplayLocked(RECORDS(records));
}

// Sends nothing to the view, because InsertResult has already listed each row as it arrived; only
// the displayed set is brought up to date.
void CSearchResults::DisplayAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecDisplayed.clear();
  for (const auto& record : m_vecResults) m_vecDisplayed.push_back(record.get());
}

void CSearchResults::Intersection() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ShowChoice();
}

// The caller holds m_mutex. A box without a choice gets the end iterator, so the cases below must
// test the choice itself to tell "no choice" from "chosen but not filed".
void CSearchResults::ShowChoice() {
  const auto sender = m_selectedSender ? m_mapSenders.find(*m_selectedSender) : m_mapSenders.end();
  const auto recipient =
      m_selectedRecipient ? m_mapRecipients.find(*m_selectedRecipient) : m_mapRecipients.end();
  const bool senderKnown = sender != m_mapSenders.end();
  const bool recipientKnown = recipient != m_mapRecipients.end();
  if (m_selectedSender && m_selectedRecipient) {
    if (!senderKnown || !recipientKnown) {
      // A text that is no longer filed shows an empty list.
      DisplayLocked({});
      return;
    }
    const RECORDS& s = sender->second;
    const RECORDS& r = recipient->second;
    // Walks the shorter list and looks each record up in the longer one. With sender records A, B,
    // C and recipient records B, D it walks B, D and keeps B. Comparing pointers is enough, since
    // both maps point to the same single copy. Both lists are in arrival order, so the result is
    // too.
    const RECORDS& walk = r.size() < s.size() ? r : s;
    const RECORDS& other = r.size() < s.size() ? s : r;
    RECORDS kept;
    for (const SEARCH_RESULT* record : walk) {
      if (std::find(other.begin(), other.end(), record) != other.end()) kept.push_back(record);
    }
    DisplayLocked(kept);
  } else if (m_selectedSender) {
    DisplayLocked(senderKnown ? sender->second : RECORDS{});
  } else if (m_selectedRecipient) {
    DisplayLocked(recipientKnown ? recipient->second : RECORDS{});
  } else {
    RECORDS all;
    for (const auto& record : m_vecResults) all.push_back(record.get());
    DisplayLocked(all);
  }
}

// Changes one choice and keeps the other, so the new list obeys both boxes.
void CSearchResults::OnSenderChosen(const std::optional<CString>& sender) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_selectedSender = sender;
  ShowChoice();
}

void CSearchResults::OnRecipientChosen(const std::optional<CString>& recipient) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_selectedRecipient = recipient;
  ShowChoice();
}

// The maps and the displayed set point into m_vecResults, so they are emptied along with it.
// Pointers obtained earlier from GetResults or GetDisplayed are invalid afterwards. The view's
// rows are left for the caller to remove.
void CSearchResults::ClearResults() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapSenders.clear();
  m_mapRecipients.clear();
  m_selectedSender.reset();
  m_selectedRecipient.reset();
  m_vecDisplayed.clear();
  m_vecResults.clear();
}

// The vector is the caller's own, but the records still belong to this object and live until
// ClearResults or its destruction.
CSearchResults::RECORDS CSearchResults::GetResults() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  RECORDS all;
  for (const auto& record : m_vecResults) all.push_back(record.get());
  return all;
}

CSearchResults::RECORDS CSearchResults::GetDisplayed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecDisplayed;
}

// Each sender appears once, however many records are filed under it.
std::vector<CString> CSearchResults::GetSenders() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<CString> keys;
  for (const auto& [key, records] : m_mapSenders) keys.push_back(key);
  return keys;
}

std::vector<CString> CSearchResults::GetRecipients() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<CString> keys;
  for (const auto& [key, records] : m_mapRecipients) keys.push_back(key);
  return keys;
}

size_t CSearchResults::GetCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecResults.size();
}
