// The parser: messages, flags and records of faulty and sound documents, and an index that spans
// several segments.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Xml/CXMLDocument.h"
#include "tests/Common/Xml/XmlTestSupport.h"

using tamber::test::Snapshot;
using tamber::test::U8;

namespace {

// One text with what its parse must report. An empty result string stands for a document without
// any complaint.
struct ParseCase {
  const char16_t* text;
  const char* result;
  // Expected both as the return value of SetDocument and from IsWellFormed afterwards.
  bool wellFormed;
  // Not simply the opposite of wellFormed: an empty text, two root elements or text alone are not
  // well formed, yet they leave this flag clear.
  bool errorFlag;  // the parse-error flag on the document record
};

TEST(XmlParse, MessagesFlagsAndWellFormednessOfEachCase) {
  // Offsets in the messages count from 0, so in "<a><b></a>" the tags stand at 0, 3 and 6. An
  // unended root with a child reports a sibling, not a missing end, because the child is handed on
  // to the root's own level. The sound texts at the end hold ">" inside a quoted value, a comment
  // or a processing instruction, where it must not close the tag around it.
  const ParseCase cases[] = {
      {u"", "Empty document", false, false},
      {u"<a/><b/>", "Root element has sibling", false, false},
      {u"just text", "No root element", false, false},
      {u"<a><b></a>", "End tag 'a' at offset 6 does not match start tag 'b' at offset 3", false,
       true},
      {u"<a></b></a>", "No start tag for end tag 'b' at offset 3", false, true},
      {u"<a><b>", "Root element has sibling", false, true},
      {u"<r><!-- x", "Comment at offset 3 unterminated", false, true},
      {u"<r><![CDATA[x", "CDATA Section at offset 3 unterminated", false, true},
      {u"<r><?pi x", "Processing instruction at offset 3 unterminated", false, true},
      {u"<r><a x='1", "Element tag at offset 3 unterminated", false, true},
      {u"<r></r", "Element end tag at offset 3 unterminated", false, true},
      {u"<r><!DOCTYPE", "Doctype at offset 3 unterminated", false, true},
      {u"<r><", "tag at offset 3 unterminated", false, true},
      {u"<r><1/></r>", "Incorrect tag name character at offset 3", false, true},
      {u"<r><!x></r>", "Incorrect ! tag at offset 3", false, true},
      {u"<r><!-x></r>", "Incorrect comment tag at offset 3", false, true},
      {u"<r><![x></r>", "Incorrect tag at offset 3", false, true},
      {u"<r>", "Element 'r' at offset 0 not ended", false, true},
      {u"<?xml version=\"1.0\"?>\r\n<r>t &amp; u</r>\r\n", "", true, false},
      {u"<!DOCTYPE r [<!ELEMENT r (#PCDATA)> <!-- > --> <?p > ?>]><r/>", "", true, false},
      {u"<r a='x>y'/>", "", true, false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    CXMLDocument doc;
    EXPECT_EQ(doc.SetDocument(c.text), c.wellFormed);
    EXPECT_EQ(U8(doc.GetResult()), c.result);
    EXPECT_EQ(doc.IsWellFormed(), c.wellFormed);
    // Record 0 stands for the document itself, not for an element.
    EXPECT_EQ((doc.GetRecord(0).nFlags & XMLElementPos::EP_PARSE_ERROR) != 0, c.errorFlag);
  }
}

TEST(XmlParse, ElementsWithoutEndTagAndStrayEndTagsAreIndexedAsTheMarkupStands) {
  CXMLDocument mismatched(u"<a><b></a>");
  const auto m = Snapshot(mismatched);
  ASSERT_EQ(m.size(), 2u);
  // The fields are start, length, start tag and end tag lengths, then parent, first child, next
  // and previous as document-order numbers. As the only element on its level, a has itself, number
  // 1, as previous.
  EXPECT_EQ(m[0], (tamber::test::ElementShape{0, 10, 3, 4, 0, 2, 0, 1, true}));
  // Without an end tag, b is just as long as its start tag, 3, and has an end tag length of 0.
  EXPECT_EQ(m[1], (tamber::test::ElementShape{3, 3, 3, 0, 1, 0, 0, 2, true}));
  // Reads b as record 2, which relies on a fresh parse numbering a as 1 and b as 2.
  EXPECT_TRUE(mismatched.GetRecord(m.size()).nFlags & XMLElementPos::EP_UNENDED);

  CXMLDocument stray(u"<a></b></a>");
  const int a = stray.GetRecord(0).iElemChild;
  // 3 + 4 + 4 = 11: the stray end tag stays inside a, and a is the element that carries the flag
  // for it.
  EXPECT_EQ(stray.GetRecord(a).nLength, 11);
  EXPECT_TRUE(stray.GetRecord(a).nFlags & XMLElementPos::EP_LONE_END_TAG);

  // Unended elements hand their children on as following siblings.
  CXMLDocument open(u"<a><b><c/>");
  const auto o = Snapshot(open);
  ASSERT_EQ(o.size(), 3u);
  for (const auto& e : o) EXPECT_EQ(e.parent, 0);
  EXPECT_EQ(o[1].start, 3);
  EXPECT_EQ(o[1].length, 3);
  EXPECT_EQ(o[2].start, 6);
  EXPECT_EQ(o[0].next, 2);
  EXPECT_EQ(o[0].prev, 3);  // the first child's back link names the last one

  // Several open levels, each with a child of its own: closed by a later end tag or by the end
  // of the text, all of them and their children end up siblings in document order.
  using tamber::test::ElementShape;
  // In the first text only r is closed, by the end tag at offset 24, which gives it 24 + 4 = 28
  // characters. The elements a, x, b, y, c and z all get parent 1 and are chained from 2 to 7, and
  // a, as the first of them, points back to 7. In the second text nothing closes a, so all four
  // elements lie on the top level and a points back to 4.
  const struct {
    const char16_t* text;
    std::vector<ElementShape> shapes;
  } levels[] = {
      {u"<r><a><x/><b><y/><c><z/></r>",
       {{0, 28, 3, 4, 0, 2, 0, 1, true},
        {3, 3, 3, 0, 1, 0, 3, 7, true},
        {6, 4, 4, 0, 1, 0, 4, 2, false},
        {10, 3, 3, 0, 1, 0, 5, 3, false},
        {13, 4, 4, 0, 1, 0, 6, 4, false},
        {17, 3, 3, 0, 1, 0, 7, 5, false},
        {20, 4, 4, 0, 1, 0, 0, 6, false}}},
      {u"<a><x/><b><y/>",
       {{0, 3, 3, 0, 0, 0, 2, 4, true},
        {3, 4, 4, 0, 0, 0, 3, 1, false},
        {7, 3, 3, 0, 0, 0, 4, 2, false},
        {10, 4, 4, 0, 0, 0, 0, 3, false}}},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(U8(level.text));
    CXMLDocument doc(level.text);
    EXPECT_EQ(Snapshot(doc), level.shapes);
  }
}

TEST(XmlParse, QuotedGreaterThanAndEmptyTagsAndTextWithGreaterThan) {
  CXMLDocument doc(u"<r><a v=\"1>2\"/><b>x>y</b></r>");
  ASSERT_TRUE(doc.IsWellFormed());
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"a"));
  // The ">" inside the quotes does not end the tag, so all 12 characters up to "/>" belong to it.
  EXPECT_EQ(doc.GetRecord(doc.GetChildPos()).nLength, 12);
  EXPECT_EQ(doc.GetRecord(doc.GetChildPos()).EndTagLen(), 0);
  EXPECT_EQ(U8(doc.GetChildAttribute(u"v")), "1>2");
  ASSERT_TRUE(doc.FindChildElement(u"b"));
  ASSERT_TRUE(doc.EnterElement() && doc.EnterElement());  // into r, then into b
  // A ">" in plain text ends a text node, so "x>y" arrives as two nodes, and a reader of the nodes
  // must join them.
  EXPECT_EQ(doc.FindNode(), CXMLDocument::MNT_TEXT);
  EXPECT_EQ(U8(doc.GetNodeText(doc.GetCurrentPos())), "x>");
  EXPECT_EQ(doc.FindNode(), CXMLDocument::MNT_TEXT);
  EXPECT_EQ(U8(doc.GetNodeText(doc.GetCurrentPos())), "y");
}

TEST(XmlParse, TagsLongerThanTheirRecordFieldsAreParseErrors) {
  // The markup around the value adds 9 more characters, so the tag as a whole exceeds the limit.
  std::u16string longStart =
      u"<r><a v=\"" + std::u16string(XMLElementPos::MAX_START_TAG, u'x') + u"\"/></r>";
  CXMLDocument doc;
  EXPECT_FALSE(doc.SetDocument(longStart));
  EXPECT_EQ(U8(doc.GetResult()), "Element tag at offset 3 too long");
  // Only r is indexed; the tag that is too long gets no element.
  EXPECT_EQ(Snapshot(doc).size(), 1u);

  std::u16string longEnd = u"<r></r" + std::u16string(XMLElementPos::MAX_END_TAG, u' ') + u">";
  EXPECT_FALSE(doc.SetDocument(longEnd));
  EXPECT_EQ(U8(doc.GetResult()), "Element end tag at offset 3 too long");
}

TEST(XmlParse, IgnoreCaseFlagMatchesEndTagsAndNames) {
  CXMLDocument doc;
  EXPECT_FALSE(doc.SetDocument(u"<Root></ROOT>"));
  // End tags are matched during the parse, so the flag has to be set before SetDocument.
  doc.SetDocFlags(CXMLDocument::MDF_IGNORECASE);
  EXPECT_TRUE(doc.SetDocument(u"<Root><Item/></ROOT>"));
  EXPECT_TRUE(doc.FindElement(u"root") && doc.FindChildElement(u"ITEM"));
}

TEST(XmlParse, DocumentOfMoreThanOneSegmentParsesCopiesAndEdits) {
  // Enough elements to need a second segment, which the segment count below confirms.
  constexpr int kCount = 70000;
  std::u16string text = u"<r>";
  for (int i = 0; i < kCount; ++i) text += u"<e/>";
  text += u"</r>";
  CXMLDocument doc(text.c_str());
  ASSERT_TRUE(doc.IsWellFormed());
  EXPECT_GE(doc.GetSegmentCount(), 2);
  // One record for each e, one for r and record 0 for the document.
  EXPECT_EQ(doc.GetUsedCount(), kCount + 2);

  CXMLDocument copy;
  copy = doc;
  EXPECT_EQ(Snapshot(copy), Snapshot(doc));

  ASSERT_TRUE(copy.FindElement(u"r") && copy.FindPrevChildElement(u"e"));
  // The r start tag takes 3 characters and each e takes 4, so the last of the 70000 starts at 3 +
  // 4 * 69999 = 279999.
  EXPECT_EQ(copy.GetRecord(copy.GetChildPos()).nStart, 3 + 4 * (kCount - 1));
  copy.ResetPositions();
  copy.FindElement(u"r");
  copy.AddElement(u"last", u"v", CXMLDocument::MNF_CHILD);
  copy.FindChildElement(u"e");
  ASSERT_TRUE(copy.RemoveChildElement());
  // A fresh parse of the edited text is the yardstick: if an edit left an offset or link wrong,
  // the snapshots would differ. Record numbers may differ, since a snapshot numbers the elements
  // in document order.
  CXMLDocument fresh(copy.GetDoc().c_str());
  EXPECT_EQ(Snapshot(copy), Snapshot(fresh));
  // One less than the used count, because a snapshot leaves out record 0.
  EXPECT_EQ(Snapshot(doc).size(), static_cast<size_t>(kCount + 1));  // the original is untouched
}

}  // namespace
