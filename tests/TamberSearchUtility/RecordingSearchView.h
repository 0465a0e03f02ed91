// A search view for tests: records every call, from whichever thread it comes, and can ask the
// search to stop when a given row arrives.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "TamberSearchUtility/Search/ISearchView.h"

namespace tamber::test {

// Keeps what a search reports to its view in plain vectors that a test compares afterwards. Calls
// that report and the helpers take one mutex, so a worker thread may report while the test thread
// calls Subjects or Clear. The fields themselves are public and unguarded: read them directly only
// when no other thread is reporting.
class RecordingSearchView : public ISearchView {
 public:
  void InsertRow(const SEARCH_RESULT& record, const CString& strDate) override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      rows.push_back(record);
      dates.push_back(strDate);
      // The equality fires once, as row number stopAtRow arrives; 0 never matches, because the
      // size is at least 1 here.
      if (rows.size() == stopAtRow && onStop) hook = onStop;
    }
    // Runs after the lock is released, so the hook may call Subjects or Clear without deadlocking.
    if (hook) hook();
  }
  void AddSender(const CString& s) override {
    Locked([&] { senders.push_back(s); });
  }
  void AddRecipient(const CString& r) override {
    Locked([&] { recipients.push_back(r); });
  }
  void EnableMessageActions() override {
    Locked([&] { ++actionsEnabled; });
  }
  void SetResultsCount(int n) override {
    Locked([&] { counts.push_back(n); });
  }
  void SearchEnded(int n, SEARCH_OUTCOME outcome) override {
    Locked([&] {
      ended.push_back(n);
      outcomes.push_back(outcome);
    });
  }

  std::vector<CString> Subjects() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CString> out;
    for (const auto& row : rows) out.push_back(row.Subject);
    return out;
  }
  // Leaves stopAtRow and onStop set, so the row count towards the hook starts again from zero.
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    rows.clear();
    dates.clear();
    senders.clear();
    recipients.clear();
    counts.clear();
    ended.clear();
    outcomes.clear();
    actionsEnabled = 0;
  }

  std::vector<SEARCH_RESULT> rows;
  std::vector<CString> dates, senders, recipients;
  std::vector<int> counts, ended;
  std::vector<SEARCH_OUTCOME> outcomes;
  int actionsEnabled = 0;
  size_t stopAtRow = 0;
  std::function<void()> onStop;

 private:
  // The mutex is not recursive: f must not call a method that locks it.
  template <typename F>
  void Locked(F f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    f();
  }
  std::mutex m_mutex;
};

}  // namespace tamber::test
