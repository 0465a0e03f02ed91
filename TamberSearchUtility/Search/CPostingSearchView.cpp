// CPostingSearchView: the worker's calls queued for the page's thread.
#include "TamberSearchUtility/Search/CPostingSearchView.h"

#include "Platform/Win32/MessageQueue.h"

// The emptiness test and the insertion share one lock, so exactly one caller after each drain
// posts the notice: ten updates queued before the page reacts cost one message.
void CPostingSearchView::Queue(UPDATE update) {
  bool wasEmpty = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    wasEmpty = m_updates.empty();
    m_updates.push_back(std::move(update));
  }
  // One notice per batch of updates: the page drains the whole queue when it comes.
  if (wasEmpty) PostMessageW(m_hPage, WM_SEARCH_UPDATE, 0, 0);
}

// The braces fill UPDATE by position, so its member order matters here. The record is copied, and
// the worker may release its own at once.
void CPostingSearchView::InsertRow(const SEARCH_RESULT& record, const CString& strDate) {
  Queue({UPDATE::Kind::Row, record, strDate, 0});
}

void CPostingSearchView::AddSender(const CString& strSender) {
  Queue({UPDATE::Kind::Sender, {}, strSender, 0});
}

void CPostingSearchView::AddRecipient(const CString& strRecipient) {
  Queue({UPDATE::Kind::Recipient, {}, strRecipient, 0});
}

void CPostingSearchView::EnableMessageActions() {
  Queue({UPDATE::Kind::ActionsEnabled, {}, {}, 0});
}

void CPostingSearchView::SetResultsCount(int nCount) {
  Queue({UPDATE::Kind::ResultsCount, {}, {}, nCount});
}

void CPostingSearchView::SearchEnded(int nResults, SEARCH_OUTCOME outcome) {
  Queue({UPDATE::Kind::Ended, {}, {}, nResults, outcome});
}

// Emptying the queue is what makes the next Queue call post again. The page can take an update
// before its notice arrives, so an empty result is normal.
std::vector<CPostingSearchView::UPDATE> CPostingSearchView::TakeUpdates() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<UPDATE> taken(std::make_move_iterator(m_updates.begin()),
                            std::make_move_iterator(m_updates.end()));
  m_updates.clear();
  return taken;
}
