// Navigation and reading: paths, node navigation, attributes, texts and saved positions.
#include <gtest/gtest.h>

#include "Common/Xml/CXMLDocument.h"
#include "tests/Common/Xml/XmlTestSupport.h"

using tamber::test::U8;

namespace {

// The a with id b1 sits inside b, between the a elements with ids 1 and 2, so a search over the
// children of r must pass it by while a deep search must meet it second. Only the a with id 2
// carries k.
constexpr const char16_t* kTree =
    u"<r><a id=\"1\"/><b><a id=\"b1\"/></b><a id=\"2\" k/><a id=\"3\"/></r>";

TEST(XmlNavigation, PathsFindWhatTheyName) {
  const struct {
    const char16_t* path;
    const char* id;  // attribute "id" of the element found; null when none is found
  } cases[] = {
      {u"/r/a[2]", "2"}, {u"/r/a[3]", "3"}, {u"/r/a[4]", nullptr},
      {u"/r/b/a", "b1"}, {u"//a", "1"},     {u"/r/a[@k]", "2"},
      {u"/r/b[a]", ""},  {u"/r/*", "1"},    {u"/r/c", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.path));
    // A repeated search can go on from the current element, so each path gets its own document and
    // no case shifts the start of the next.
    CXMLDocument doc(kTree);
    ASSERT_EQ(doc.FindElement(c.path), c.id != nullptr);
    if (c.id) {
      // The b found by "/r/b[a]" has no id and reads as "", which is why a null id, not an empty
      // one, marks a path that finds nothing.
      EXPECT_EQ(U8(doc.GetAttribute(u"id")), c.id);
    }
  }
}

TEST(XmlNavigation, DeepSearchWalksDocumentOrderAndNamesWalkForwardOnly) {
  CXMLDocument doc(kTree);
  std::string ids;
  while (doc.FindElement(u"//a")) ids += U8(doc.GetAttribute(u"id")) + ",";
  // b1 comes before 2 because the search goes down into b before it moves on to b's next sibling.
  EXPECT_EQ(ids, "1,b1,2,3,");

  doc.ResetPositions();
  ASSERT_TRUE(doc.FindElement(u"r") && doc.EnterElement());
  ASSERT_TRUE(doc.FindElement(u"a[@k]"));
  EXPECT_FALSE(doc.FindElement(u"b"));  // b lies before: not found again
  ASSERT_TRUE(doc.FindPrevElement(u"b"));
  EXPECT_EQ(U8(doc.GetElementPath(doc.GetCurrentPos())), "/r/b");
  // From b the two searches stop at ids 2 and 3, the second and third a among r's children; b1
  // lies a level deeper and is not counted.
  ASSERT_TRUE(doc.FindElement(u"a") && doc.FindElement(u"a"));
  EXPECT_EQ(U8(doc.GetElementPath(doc.GetCurrentPos())), "/r/a[3]");
  // Leaving makes r current again and keeps the last a as its child position, so the child
  // attribute read below is 3.
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(U8(doc.GetTagName()), "r");
  EXPECT_EQ(U8(doc.GetChildAttribute(u"id")), "3");
}

TEST(XmlNavigation, AttributesByNameIndexAndRange) {
  CXMLDocument doc(u"<r one='1' two = \"a&amp;b\" bare three=x>t</r>");
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(U8(doc.GetAttribute(u"one")), "1");
  EXPECT_EQ(U8(doc.GetAttribute(u"two")), "a&b");
  EXPECT_EQ(U8(doc.GetAttribute(u"bare")), "bare");  // no value: its own name
  EXPECT_EQ(U8(doc.GetAttribute(u"three")), "x");
  // A missing attribute reads as an empty string, not as an error.
  EXPECT_EQ(U8(doc.GetAttribute(u"four")), "");
  EXPECT_EQ(U8(doc.GetAttributeName(0)), "one");
  EXPECT_EQ(U8(doc.GetAttributeName(2)), "bare");
  EXPECT_EQ(U8(doc.GetAttributeName(4)), "");
  int start, length, valueStart, valueLength;
  // The ranges are offsets into the raw document text: the first runs from the name to the closing
  // quote, the second leaves out the quotes and stays escaped, unlike the value from GetAttribute.
  ASSERT_TRUE(doc.GetAttributeRange(u"two", start, length, valueStart, valueLength));
  EXPECT_EQ(U8(doc.GetDoc().substr(start, length)), "two = \"a&amp;b\"");
  EXPECT_EQ(U8(doc.GetDoc().substr(valueStart, valueLength)), "a&amp;b");
}

TEST(XmlNavigation, NodeTextOfMixedContentAndOfNodes) {
  CXMLDocument doc(u"<r><m>x &amp; <!--c--><![CDATA[<y>]]> z</m><p><q/></p><e/></r>");
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"m"));
  // The text joins "x & ", "<y>" and " z": references are resolved, the CDATA content is taken as
  // it stands and the comment is left out.
  EXPECT_EQ(U8(doc.GetChildNodeText()), "x & <y> z");
  EXPECT_EQ(U8(doc.GetInnerMarkup(doc.GetChildPos())), "x &amp; <!--c--><![CDATA[<y>]]> z");
  ASSERT_TRUE(doc.FindChildElement(u"p"));
  EXPECT_EQ(U8(doc.GetChildNodeText()), "");
  ASSERT_TRUE(doc.FindChildElement(u"e"));
  EXPECT_EQ(U8(doc.GetChildNodeText()), "");

  // The child position has moved on to e, which lies after m, so the search for m starts afresh.
  doc.ResetPositions();
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"m"));
  ASSERT_TRUE(doc.EnterElement() && doc.EnterElement());  // into r, then into m
  const struct {
    int type;
    const char* name;
    const char* text;
  } nodes[] = {
      {CXMLDocument::MNT_TEXT, "#text", "x & "},
      {CXMLDocument::MNT_COMMENT, "#comment", "c"},
      {CXMLDocument::MNT_CDATA_SECTION, "#cdata-section", "<y>"},
      {CXMLDocument::MNT_TEXT, "#text", " z"},
  };
  for (const auto& n : nodes) {
    ASSERT_EQ(doc.FindNode(), n.type);
    EXPECT_EQ(U8(doc.GetNodeName()), n.name);
    EXPECT_EQ(U8(doc.GetNodeText(doc.GetCurrentPos())), n.text);
  }
  EXPECT_EQ(doc.FindNode(), 0);  // the level ends at the parent's end tag
}

TEST(XmlNavigation, NodeNavigationSeesDeclarationsAndStrayEndTags) {
  CXMLDocument doc(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r><r></x><s/></r>");
  EXPECT_EQ(doc.FindNode(), CXMLDocument::MNT_PROCESSING_INSTRUCTION);
  EXPECT_EQ(U8(doc.GetNodeName()), "xml");
  EXPECT_EQ(U8(doc.GetAttribute(u"encoding")), "UTF-16");
  EXPECT_EQ(doc.FindNode(), CXMLDocument::MNT_DOCUMENT_TYPE);
  EXPECT_EQ(U8(doc.GetNodeName()), "r");
  EXPECT_EQ(doc.FindNode(CXMLDocument::MNT_ELEMENT), CXMLDocument::MNT_ELEMENT);
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_EQ(doc.FindNode(), CXMLDocument::MNT_LONE_END_TAG);
  EXPECT_EQ(U8(doc.GetNodeName()), "x");
  // Only s is left on this level, so a search limited to comments runs to the end and gives 0.
  EXPECT_EQ(doc.FindNode(CXMLDocument::MNT_COMMENT), 0);
  EXPECT_EQ(U8(CXMLDocument::GetDeclaredEncoding(doc.GetDoc())), "UTF-16");
  EXPECT_EQ(U8(CXMLDocument::GetDeclaredEncoding(u"<r/>")), "");
}

TEST(XmlNavigation, SavedPositionsComeBackAndDieWithTheirElement) {
  CXMLDocument doc(kTree);
  ASSERT_TRUE(doc.FindElement(u"r") && doc.FindChildElement(u"b"));
  ASSERT_TRUE(doc.SavePosition(u"child"));
  ASSERT_TRUE(doc.FindChildElement(u"a"));
  ASSERT_TRUE(doc.SavePosition(u"later"));
  // Enough names to grow a bucket: "abab", "baba" and "aabb" share one.
  for (const char16_t* name : {u"ab", u"ba", u"abab", u"baba", u"aabb"}) doc.SavePosition(name);
  // Copied after the names were saved, so the copy must carry them and restore them by itself.
  CXMLDocument copy(doc);

  doc.ResetPositions();
  ASSERT_TRUE(doc.RestorePosition(u"child"));
  EXPECT_EQ(U8(doc.GetTagName()), "r");
  EXPECT_EQ(U8(doc.GetChildTagName()), "b");
  EXPECT_TRUE(copy.RestorePosition(u"later"));
  EXPECT_EQ(U8(copy.GetChildAttribute(u"id")), "2");
  EXPECT_TRUE(copy.RestorePosition(u"aabb"));

  // The restored child is b, so removing it ends the name "child", while "later" names the a with
  // id 2 and stays valid.
  ASSERT_TRUE(doc.RemoveChildElement());
  EXPECT_FALSE(doc.RestorePosition(u"child"));
  EXPECT_TRUE(doc.RestorePosition(u"later"));
  EXPECT_FALSE(doc.RestorePosition(u"never"));
  EXPECT_FALSE(doc.RestorePosition(nullptr));
}

}  // namespace
