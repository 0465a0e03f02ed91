// CSearchResults: filing by sender and recipients, and what the From and To boxes show.
#include <gtest/gtest.h>

#include "TamberSearchUtility/Search/CSearchResults.h"
#include "tests/TamberSearchUtility/RecordingSearchView.h"

namespace {

using tamber::test::RecordingSearchView;

// Files five small records in a CSearchResults and checks what it tells a RecordingSearchView and
// which records it displays. The fixture inserts the same records before each test, so a test
// starts with five rows already recorded in the view. Tests that look at later output clear the
// view first.
SEARCH_RESULT Record(const char16_t* id, const char16_t* sender, const char16_t* mailTo) {
  SEARCH_RESULT r;
  r.MessageID = id;
  r.Sender = sender;
  r.MailTo = mailTo;
  r.MessageDT = u"130000000000000000";
  return r;
}

std::vector<CString> Ids(const CSearchResults::RECORDS& records) {
  std::vector<CString> ids;
  for (const SEARCH_RESULT* r : records) ids.push_back(r->MessageID);
  return ids;
}

class SearchResultsTest : public ::testing::Test {
 protected:
  SearchResultsTest() {
    for (const SEARCH_RESULT& r : {Record(u"1", u"Ann", u"a; b;;c"), Record(u"2", u"Bob", u"   "),
                                   Record(u"3", u"Ann", u"c"), Record(u"4", u"Bob", u" a ; c"),
                                   Record(u"5", u"Ann", u"b")}) {
      // The records last only until this loop ends, yet the tests read them later through
      // GetDisplayed, so they rely on InsertResult keeping its own copy.
      results.InsertResult(&r);
    }
    results.InsertResult(nullptr);  // logged, nothing else
  }
  // Declared before results, which takes it in its constructor: members are built in this order.
  RecordingSearchView view;
  CSearchResults results{view};
};

TEST_F(SearchResultsTest, FilesEveryRecordUnderItsSenderAndEachRecipient) {
  EXPECT_EQ(5u, results.GetCount());
  EXPECT_EQ((std::vector<CString>{u"Ann", u"Bob"}), view.senders);
  // "a; b;;c" files under three names, the blank part dropped; the spaces around " a ; c" add no
  // new name, and record 2 has no recipient.
  EXPECT_EQ((std::vector<CString>{u"a", u"b", u"c"}), view.recipients);  // first appearance
  EXPECT_EQ(5u, view.rows.size());
}

TEST_F(SearchResultsTest, TheBoxesShowOneSideBothSidesOrEverything) {
  struct Case {
    const char* name;
    // No value stands for the first item of the box, which filters nothing.
    std::optional<CString> sender;
    std::optional<CString> recipient;
    std::vector<CString> expected;
  } cases[] = {
      {"one sender", CString(u"Ann"), std::nullopt, {u"1", u"3", u"5"}},
      {"one recipient", std::nullopt, CString(u"c"), {u"1", u"3", u"4"}},
      {"both: the shorter list's order", CString(u"Ann"), CString(u"c"), {u"1", u"3"}},
      {"both: none in common", CString(u"Bob"), CString(u"b"), {}},
      {"a text no longer filed", CString(u"Zed"), std::nullopt, {}},
      {"both on the first item", std::nullopt, std::nullopt, {u"1", u"2", u"3", u"4", u"5"}},
  };
  for (const Case& c : cases) {
    view.Clear();
    results.OnSenderChosen(c.sender);
    // Drops the output of the sender choice, so the rows and the single count checked below come
    // from the recipient choice alone. That choice must still respect the sender: Ann has 1, 3, 5
    // and c has 1, 3, 4, which leaves 1 and 3.
    view.Clear();
    results.OnRecipientChosen(c.recipient);
    EXPECT_EQ(c.expected, Ids(results.GetDisplayed())) << c.name;
    EXPECT_EQ(c.expected.size(), view.rows.size()) << c.name;
    EXPECT_EQ(std::vector<int>{static_cast<int>(c.expected.size())}, view.counts) << c.name;
  }
}

TEST_F(SearchResultsTest, ClearingForgetsRecordsAndChoices) {
  results.OnSenderChosen(CString(u"Ann"));
  results.ClearResults();
  EXPECT_EQ(0u, results.GetCount());
  EXPECT_TRUE(results.GetSenders().empty());
  EXPECT_TRUE(results.GetRecipients().empty());
  // The view still holds the rows from the fixture, which would hide whether the next choice lists
  // anything.
  view.Clear();
  results.OnRecipientChosen(std::nullopt);
  EXPECT_TRUE(view.rows.empty());
}

}  // namespace
