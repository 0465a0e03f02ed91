// The desktop search program's index search over a version-1 archive of many rows: time to the
// first ten listed rows and to the last, beside a plain SQLite FTS5 query over the same texts
// (no database rows read) as the reference. Usage: bench_search_utility [rows] (100,000 default).
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "TamberSearchUtility/Search/CIndexSearch.h"
#include "TamberSearchUtility/Search/CSearchResults.h"
#include "TamberSearchUtility/Search/ISearchView.h"
#include "tests/Support/Archive1Builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keeps fractions of a millisecond: 1,500 microseconds give 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Notes when the tenth row and the end arrive.
class TimingView : public ISearchView {
 public:
  explicit TimingView(Clock::time_point start) : m_start(start) {}
  void InsertRow(const SEARCH_RESULT&, const CString&) override {
    // With fewer than ten rows first10 stays zero and is printed as 0.0.
    if (++rows == 10) first10 = Clock::now() - m_start;
  }
  void AddSender(const CString&) override {}
  void AddRecipient(const CString&) override {}
  void EnableMessageActions() override {}
  void SetResultsCount(int) override {}
  void SearchEnded(int, SEARCH_OUTCOME) override { all = Clock::now() - m_start; }
  // Resets the start time and the row count but not first10 or all, so main makes a new view for
  // each query.
  void Restart(Clock::time_point start) {
    m_start = start;
    rows = 0;
  }
  int rows = 0;
  Clock::duration first10{}, all{};

 private:
  Clock::time_point m_start;
};

// Steps through the ten words three at a time. As 3 and 10 share no factor, the first ten steps
// use each word once and the last two repeat the first two. For n = 1 the indexes run 7, 0, 3, 6,
// giving "contract budget travel holiday". Every body thus contains "budget".
std::u16string Words(int n) {
  static const char16_t* kWords[] = {u"budget",  u"meeting", u"invoice",  u"travel", u"report",
                                     u"project", u"holiday", u"contract", u"lunch",  u"review"};
  std::u16string text;
  for (int i = 0; i < 12; ++i) {
    text += kWords[(n * 7 + i * 3) % 10];
    text += u' ';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  char pattern[] = "/tmp/tamber-search-bench-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  ::setenv("TAMBER_ROOT", root.c_str(), 1);
  const fs::path archive = root / "archive";

  const auto buildStart = Clock::now();
  sqlite3* reference = nullptr;
  sqlite3_open((root / "reference.db").c_str(), &reference);
  // BEGIN puts all the inserts into one transaction, closed by the COMMIT below; otherwise SQLite
  // would commit each row on its own.
  sqlite3_exec(reference, "CREATE VIRTUAL TABLE t USING fts5(key, body); BEGIN", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(reference, "INSERT INTO t(key, body) VALUES(?, ?)", -1, &insert, nullptr);
  {
    tamber::test::Archive1Builder builder(archive);
    builder.BeginBatch();
    for (int n = 1; n <= rows; ++n) {
      tamber::test::Archive1Message m;
      // Rows 1 to 10,000 go to database 1 and row 10,001 starts database 2.
      m.database = (n - 1) / 10000 + 1;
      // Every tenth row matches "quarterly figures", so 100,000 rows give 10,000 hits. Row 10 gets
      // the subject "Quarterly figures budget travel holida", cut after 20 characters of the word
      // list.
      m.subject = (n % 10 == 0 ? u"Quarterly figures " : u"Notes ") + Words(n).substr(0, 20);
      m.body = Words(n);
      m.zipped = false;
      m.msg.assign(64, 0xD0);
      // Adding n gives each row its own, rising time.
      m.messageDT = 130000000000000000ULL + static_cast<unsigned long long>(n);
      const std::int64_t id = builder.Add(m);
      const std::string key = std::to_string(m.database) + "." + std::to_string(id);
      const std::u16string text = m.subject + u" " + m.sender + u" " + m.mailTo + u" " + m.body;
      sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      // The length is in bytes, two for each UTF-16 unit.
      sqlite3_bind_text16(insert, 2, text.data(), static_cast<int>(text.size() * 2),
                          SQLITE_TRANSIENT);
      sqlite3_step(insert);
      // A stepped statement must be reset before new values can be bound for the next row.
      sqlite3_reset(insert);
      // Progress goes to standard error, which keeps the result table on standard output clean.
      if (n % 10000 == 0) std::fprintf(stderr, "%d rows written\n", n);
    }
    builder.EndBatch();
  }
  sqlite3_finalize(insert);
  sqlite3_exec(reference, "COMMIT", nullptr, nullptr, nullptr);
  std::printf("archive of %d rows written in %.0f s\n", rows,
              Ms(Clock::now() - buildStart) / 1000.0);

  std::printf("%-28s %14s %14s %10s\n", "query", "first 10 (ms)", "all (ms)", "hits");
  // The first query hits a tenth of the rows, the second all of them.
  for (const char16_t* query : {u"quarterly figures", u"budget"}) {
    // The program's path: index search, rows read ten hits at a time, records filed.
    TimingView view(Clock::now());
    CSearchResults results(view);
    // Declared last and so destroyed first, while the results and the view it was given still
    // exist.
    CIndexSearch search(results, view);
    const auto start = Clock::now();
    // Restarts the clock so that constructing the results and search objects is not counted.
    view.Restart(start);
    search.StartSearching(query, archive.u16string().c_str(), FALSE);
    // The view's figures are filled in by callbacks, so they are read only after this wait.
    search.WaitForEnd(600000);
    const std::string name(CString(query).ToUtf8());
    std::printf("%-28s %14.1f %14.1f %10d\n", ("program: " + name).c_str(), Ms(view.first10),
                Ms(view.all), view.rows);

    // The reference: the same words straight from an FTS5 table.
    const std::string match = name == "budget" ? "budget" : "quarterly AND figures";
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(reference, "SELECT key FROM t WHERE t MATCH ?", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    // Preparing and binding are left out of the reference time; the loop then counts rows without
    // reading the key.
    const auto refStart = Clock::now();
    int hits = 0;
    Clock::duration first10{};
    while (sqlite3_step(select) == SQLITE_ROW) {
      if (++hits == 10) first10 = Clock::now() - refStart;
    }
    const auto refAll = Clock::now() - refStart;
    sqlite3_finalize(select);
    std::printf("%-28s %14.1f %14.1f %10d\n", ("FTS5 reference: " + name).c_str(), Ms(first10),
                Ms(refAll), hits);
  }
  // Needs the insert and select statements finalized first, as sqlite3_close refuses to close a
  // connection with open statements.
  sqlite3_close(reference);
  fs::remove_all(root);
  return 0;
}
