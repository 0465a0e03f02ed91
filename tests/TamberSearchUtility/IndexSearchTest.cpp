// CIndexSearch with CSearchResults over a version-1 archive made by the builder: the rows that
// word and field searches list, their order, batches of ten, hits that do not name a database
// row, and stopping a running search.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Search/CIndexSearch.h"
#include "TamberSearchUtility/Search/CPostingSearchView.h"
#include "TamberSearchUtility/Search/CSearchResults.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberSearchUtility/RecordingSearchView.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::Archive1Builder;
using tamber::test::Archive1Message;
using tamber::test::RecordingSearchView;

// Upper bound in milliseconds for each wait, one minute, so that a search that never ends fails
// its test instead of blocking it.
constexpr DWORD kWaitMs = 60000;

// Widens byte by byte, one UTF-16 unit for each byte, which gives the right text only while the
// path is plain ASCII.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Builds both the subjects put in the archive and the ones expected back, such as "Budget report
// 7", so the two always agree.
CString Numbered(const char16_t* prefix, int n) {
  CString text;
  text.Format(u"%s %d", prefix, n);
  return text;
}

// Three database files; 30 budget reports spread over them (the third file's are secured, every
// fifth of them deleted), with senders and attachments varied, and two other messages.
class IndexSearchTest : public ::testing::Test {
 protected:
  IndexSearchTest() {
    Archive1Builder builder(root.path() / "archive");
    for (int n = 1; n <= 30; ++n) {
      Archive1Message m;
      // Integer division puts reports 1 to 10 in file 1, 11 to 20 in file 2 and 21 to 30 in file
      // 3.
      m.database = (n - 1) / 10 + 1;
      m.subject = std::u16string(Numbered(u"Budget report", n).GetString());
      m.sender = n % 3 == 0 ? u"Jörg Müller" : u"Ann Smith";
      m.senderMail = n % 3 == 0 ? u"joerg@example.de" : u"ann@example.org";
      m.mailTo = n % 2 ? u"Bob; Carol" : u"Dave";
      m.hasAttachments = n % 4 == 0;
      m.secured = m.database == 3;
      m.password = u"geheim";
      // Only reports 25 and 30 meet both conditions, which leaves 28 live ones. The expected lists
      // rest on that number.
      m.deleted = m.database == 3 && n % 5 == 0;
      m.messageDT = 130000000000000000ULL + static_cast<unsigned>(n) * 864000000000ULL;
      m.msg = std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(n));
      builder.Add(m);
      if (!m.deleted) live.push_back(Numbered(u"Budget report", n));
    }
    // Neither subject nor body here has the word "budget", so searches for it list reports only.
    // The object is added twice, and the second message keeps the body of the first.
    Archive1Message other;
    other.subject = u"Lunch on Friday";
    other.body = u"no figures here";
    builder.Add(other);
    other.subject = u"MAILTO:ANN protocol";
    builder.Add(other);
    folder = U16(builder.Root()).c_str();
  }

  // Clears the view and the results first, because tests run several searches on the same objects,
  // and reads the subjects only once the search has ended. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::vector<CString> Search(const char16_t* query, BOOL attachments = FALSE) {
    view.Clear();
    results.ClearResults();
    EXPECT_TRUE(search.StartSearching(query, folder, attachments));
    EXPECT_TRUE(search.WaitForEnd(kWaitMs));
    return view.Subjects();
  }

  // Expected subjects in ascending number, without the deleted reports: for n % 3 == 0 that is 3,
  // 6, ... 27, nine rows, since 30 is deleted. The parameter is a plain function pointer, so a
  // lambda passed here cannot capture anything.
  std::vector<CString> Where(bool (*keep)(int n)) {
    std::vector<CString> out;
    for (int n = 1; n <= 30; ++n) {
      const CString s = Numbered(u"Budget report", n);
      if (keep(n) && std::find(live.begin(), live.end(), s) != live.end()) out.push_back(s);
    }
    return out;
  }

  // The order of these members matters: results refers to view, and search to both. They are built
  // from top to bottom and destroyed in reverse, so search goes before the objects it uses.
  tamber::test::TestRoot root;
  std::vector<CString> live;
  CString folder;
  RecordingSearchView view;
  CSearchResults results{view};
  CIndexSearch search{results, view};
};

// Runs every query on the same search object, so a leftover from one case would show in the next.
// The lists are compared in order as well as in content. The "mailto:ann" case checks that "to:"
// inside a longer word is searched as text and not taken as the recipient filter.
TEST_F(IndexSearchTest, ListsTheLiveRowsOfEverySearchInIndexOrder) {
  struct Case {
    const char16_t* query;
    BOOL attachments;
    std::vector<CString> expected;
  } cases[] = {
      {u"budget", FALSE, Where([](int) { return true; })},
      {u"BUDGET report", FALSE, Where([](int) { return true; })},
      {u"budget from:müller", FALSE, Where([](int n) { return n % 3 == 0; })},
      {u"budget FROM:JOERG@EXAMPLE.DE", FALSE, Where([](int n) { return n % 3 == 0; })},
      {u"budget to:carol", FALSE, Where([](int n) { return n % 2 == 1; })},
      {u"budget", TRUE, Where([](int n) { return n % 4 == 0; })},
      {u"lunch", FALSE, {u"Lunch on Friday"}},
      {u"mailto:ann", FALSE, {u"MAILTO:ANN protocol"}},
      {u"nothing-like-this", FALSE, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Search(c.query, c.attachments)) << CString(c.query).ToUtf8();
    // The braces make a list of one number, so this checks that the end was told exactly once,
    // with the row count: {28} for "budget", {0} when nothing matches.
    EXPECT_EQ(std::vector<int>{static_cast<int>(c.expected.size())}, view.ended);
    EXPECT_EQ(c.expected.empty() ? 0 : 1, view.actionsEnabled);
    EXPECT_EQ(c.expected.size(), results.GetDisplayed().size());
  }
}

// The 28 rows hold two different senders, and a recipient field of "Bob; Carol" has to be split
// into two names.
TEST_F(IndexSearchTest, FilesSendersAndRecipientsOnceEach) {
  Search(u"budget");
  EXPECT_EQ((std::vector<CString>{u"Ann Smith", u"Jörg Müller"}), view.senders);
  EXPECT_EQ((std::vector<CString>{u"Bob", u"Carol", u"Dave"}), view.recipients);
  EXPECT_FALSE(view.dates.front().IsEmpty());
}

TEST_F(IndexSearchTest, AStopEndsTheSearchAndKeepsTheRowsListedBeforeIt) {
  // The view calls onStop from inside the running search when the fifth row is listed. Five is
  // less than a batch of ten, so the stop must also drop the rest of a batch already begun. A
  // stopAtRow of 0 means no stop.
  view.stopAtRow = 5;
  view.onStop = [this] { search.StopSearching(); };
  const std::vector<CString> rows = Search(u"budget");
  EXPECT_EQ(5u, rows.size());
  EXPECT_EQ(std::vector<int>{5}, view.ended);
  EXPECT_FALSE(search.IsSearching());
  // The next search starts afresh.
  view.stopAtRow = 0;
  EXPECT_EQ(Where([](int) { return true; }), Search(u"budget"));
}

// An engine that hands out a fixed list of hits and notes how many rows were listed before each.
struct ScriptedEngine {
  // The engine is passed as a plain function pointer, so its script and its notes have to be
  // static. Search appends to rowsBeforeHit and answers without clearing them, so they add up over
  // all searches run through it.
  static inline std::vector<std::u16string> hits;
  static inline RecordingSearchView* view = nullptr;
  static inline std::vector<size_t> rowsBeforeHit;
  static inline std::vector<int> answers;
  static int Search(const char*, const char16_t*, CIndexSearch::SEARCH_CALLBACK callback,
                    void* context) {
    for (const auto& hit : hits) {
      // Noted before the callback runs, so rows read during one callback first show in the count
      // taken for the next hit.
      rowsBeforeHit.push_back(view->rows.size());
      const int answer = callback(0, 0, 0, hit.c_str(), context);
      answers.push_back(answer);
      if (answer != 1) break;
    }
    return 1;
  }
};

TEST_F(IndexSearchTest, ReadsTenHitsAtATimeAndDropsHitsThatNameNoRow) {
  ScriptedEngine::view = &view;
  // A hit has the form file.row. Five of the sixteen name no row: "../1.3", "1.x", "abc.1", "1",
  // and "9.1", whose file the archive does not have. Eleven remain, and "2.3" is the tenth of
  // them.
  ScriptedEngine::hits = {u"1.1", u"1.2", u"../1.3", u"1.x", u"abc.1", u"1",   u"9.1", u"2.1",
                          u"1.3", u"1.4", u"1.5",    u"1.6", u"1.7",   u"2.2", u"2.3", u"2.4"};
  CIndexSearch scripted(results, view, &ScriptedEngine::Search);
  ASSERT_TRUE(scripted.StartSearching(u"budget", folder, FALSE));
  ASSERT_TRUE(scripted.WaitForEnd(kWaitMs));
  // Ten hits that name a row (the 15th delivered is the tenth) make the first batch, read inside
  // the callback; the eleventh waits for the end of the search.
  std::vector<size_t> expectedBefore(16, 0);
  expectedBefore[15] = 10;
  EXPECT_EQ(expectedBefore, ScriptedEngine::rowsBeforeHit);
  // A dropped hit is still answered with 1, because any other answer would make the engine stop
  // and lose the good hits after it.
  EXPECT_EQ(std::vector<int>(16, 1), ScriptedEngine::answers);
  EXPECT_EQ(11u, view.rows.size());
  // Without a context there is no search to hand the hit to, so the answer is 0, which ends the
  // engine's loop.
  EXPECT_EQ(0, CIndexSearch::QueriesCallback(0, 0, 0, u"1.1", nullptr));
}

// Here onStop does not stop anything. It is the hook that runs while the first row is being
// listed, the moment when a second start must be refused without disturbing the first search.
TEST_F(IndexSearchTest, OneSearchAtATime) {
  ScriptedEngine::view = &view;
  ScriptedEngine::hits = {u"1.1"};
  CIndexSearch scripted(results, view, &ScriptedEngine::Search);
  view.stopAtRow = 1;
  view.onStop = [&] { EXPECT_FALSE(scripted.StartSearching(u"x", folder, FALSE)); };
  ASSERT_TRUE(scripted.StartSearching(u"budget", folder, FALSE));
  ASSERT_TRUE(scripted.WaitForEnd(kWaitMs));
  EXPECT_EQ(1u, view.rows.size());
}

// Puts the separator before every word but the first: three times "budget" with "-" gives
// "budget-budget-budget".
std::u16string Repeated(const char16_t* word, int times, const char16_t* between) {
  std::u16string text;
  for (int i = 0; i < times; ++i) text += (i ? between : u"") + std::u16string(word);
  return text;
}

// A query the index refuses and an index it cannot read end the search with that reason; the
// page would otherwise show "0 messages found" for a search that never ran.
TEST_F(IndexSearchTest, ASearchTheIndexCouldNotRunEndsWithItsReason) {
  const fs::path index = fs::path(folder.ToUtf8()) / "FastFind.idx";
  const fs::path kept = root.path() / "kept.idx";
  fs::copy_file(index, kept);
  // The limit is tested on both sides: 256 words run and list all live rows, 257 are refused.
  // Joined by hyphens, the 257 words are typed as one but still count as 257 in the index.
  struct Case {
    const char* name;
    std::u16string query;
    std::function<void()> damage;
    SEARCH_OUTCOME outcome;
    size_t rows;
  } cases[] = {
      {"as many words as the index searches", Repeated(u"budget", 256, u" "), nullptr,
       SEARCH_OUTCOME::Completed, live.size()},
      {"one word more", Repeated(u"budget", 257, u" "), nullptr, SEARCH_OUTCOME::QueryTooLong, 0},
      {"one typed word of too many index words", Repeated(u"budget", 257, u"-"), nullptr,
       SEARCH_OUTCOME::QueryTooLong, 0},
      {"index missing", u"budget", [&] { fs::remove(index); }, SEARCH_OUTCOME::IndexUnreadable, 0},
      {"index overwritten", u"budget", [&] { std::ofstream(index) << "not an index"; },
       SEARCH_OUTCOME::IndexUnreadable, 0},
      {"index cut after its header", u"budget", [&] { fs::resize_file(index, 100); },
       SEARCH_OUTCOME::IndexUnreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damage is done to the one index file in use, so every case starts by putting the intact
    // copy back.
    fs::copy_file(kept, index, fs::copy_options::overwrite_existing);
    if (c.damage) c.damage();
    EXPECT_EQ(c.rows, Search(c.query.c_str()).size());
    EXPECT_EQ(std::vector<SEARCH_OUTCOME>{c.outcome}, view.outcomes);
    // A search that could not run also tells its end, with 0 rows. Only the outcome sets it apart
    // from a search that found nothing.
    EXPECT_EQ(std::vector<int>{static_cast<int>(c.rows)}, view.ended);
  }
}

// An engine that hands out its hits until the search answers otherwise, then returns |result|.
struct ResultEngine {
  static inline std::vector<std::u16string> hits;
  static inline int result = 1;
  static int Search(const char*, const char16_t*, CIndexSearch::SEARCH_CALLBACK callback,
                    void* context) {
    for (const auto& hit : hits) {
      if (callback(0, 0, 0, hit.c_str(), context) != 1) break;
    }
    // Returned even when the callback broke off the loop, which lets a case combine a stop with a
    // failing engine.
    return result;
  }
};

TEST_F(IndexSearchTest, TheEnginesAnswerDecidesHowTheSearchEndedUnlessItWasStopped) {
  // Ten hits make a batch, whose first row asks for the stop; the eleventh is answered with it.
  std::vector<std::u16string> eleven;
  for (int id = 1; id <= 10; ++id) {
    CString hit;
    hit.Format(u"1.%d", id);
    eleven.push_back(hit.GetString());
  }
  eleven.push_back(u"2.11");
  // Engine answers map as 1 to Completed, -2 to QueryTooLong and 0 to IndexUnreadable. Two hits do
  // not fill a batch, yet their rows are listed although the engine then fails. In the last case
  // the tenth hit starts the batch, its first row asks for the stop, and Completed wins over the
  // engine's 0.
  struct Case {
    const char* name;
    std::vector<std::u16string> hits;
    int result;
    size_t stopAtRow;
    SEARCH_OUTCOME outcome;
    size_t rows;
  } cases[] = {
      {"found", {u"1.1", u"1.2"}, 1, 0, SEARCH_OUTCOME::Completed, 2},
      {"refused", {}, -2, 0, SEARCH_OUTCOME::QueryTooLong, 0},
      {"failed after two hits", {u"1.1", u"1.2"}, 0, 0, SEARCH_OUTCOME::IndexUnreadable, 2},
      {"failed after a stop", eleven, 0, 1, SEARCH_OUTCOME::Completed, 1},
  };
  CIndexSearch scripted(results, view, &ResultEngine::Search);
  // Set once for all cases, but it fires only in the last, the only one with a stopAtRow other
  // than 0.
  view.onStop = [&] { scripted.StopSearching(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultEngine::hits = c.hits;
    ResultEngine::result = c.result;
    view.stopAtRow = c.stopAtRow;
    view.Clear();
    results.ClearResults();
    ASSERT_TRUE(scripted.StartSearching(u"budget", folder, FALSE));
    ASSERT_TRUE(scripted.WaitForEnd(kWaitMs));
    EXPECT_EQ(c.rows, view.rows.size());
    EXPECT_EQ(std::vector<SEARCH_OUTCOME>{c.outcome}, view.outcomes);
  }
}

// The page's side of the posting view: every update is applied on the window's own thread.
struct PageState {
  CPostingSearchView* view = nullptr;
  DWORD thread = 0;
  bool otherThreadSeen = false;
  std::vector<CString> subjects;
  std::vector<int> ended;
};
// The window procedure is a plain function and reaches the test's state through this pointer. It
// must be set before an update is dispatched.
PageState* g_page = nullptr;

// Messages sent while the window is being created arrive before g_page is set, so everything but
// the search update goes to the default handler without touching it.
LRESULT PageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != CPostingSearchView::WM_SEARCH_UPDATE) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (GetCurrentThreadId() != g_page->thread) g_page->otherThreadSeen = true;
  // One message may bring several updates, so all that are waiting are taken and applied in their
  // order.
  for (const auto& update : g_page->view->TakeUpdates()) {
    if (update.kind == CPostingSearchView::UPDATE::Kind::Row) {
      g_page->subjects.push_back(update.record.Subject);
    }
    if (update.kind == CPostingSearchView::UPDATE::Kind::Ended) {
      g_page->ended.push_back(update.nNumber);
      // Makes GetMessageW return 0, which ends the test's message loop once the search has told
      // its end.
      PostQuitMessage(0);
    }
  }
  return 0;
}

TEST_F(IndexSearchTest, TheWorkerReachesThePageOnlyThroughItsWindowsMessages) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = PageWndProc;
  wc.lpszClassName = u"TamberSearchPageTest";
  RegisterClassExW(&wc);
  HWND page = CreateWindowExW(0, u"TamberSearchPageTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(nullptr, page);
  CPostingSearchView posting(page);
  PageState state;
  state.view = &posting;
  // The window belongs to the thread that created it, this one, so updates must be handled here
  // and not on the search's thread.
  state.thread = GetCurrentThreadId();
  g_page = &state;
  CSearchResults pageResults(posting);
  CIndexSearch pageSearch(pageResults, posting);
  ASSERT_TRUE(pageSearch.StartSearching(u"budget", folder, FALSE));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  // The loop ends on the Ended update, which the search sends while it may still be finishing.
  // This waits for it before the window and the local objects go.
  ASSERT_TRUE(pageSearch.WaitForEnd(kWaitMs));
  EXPECT_FALSE(state.otherThreadSeen);
  EXPECT_EQ(Where([](int) { return true; }), state.subjects);
  EXPECT_EQ(std::vector<int>{static_cast<int>(live.size())}, state.ended);
  DestroyWindow(page);
  // The state is a local variable, so the global pointer must not outlive this test.
  g_page = nullptr;
}

}  // namespace
