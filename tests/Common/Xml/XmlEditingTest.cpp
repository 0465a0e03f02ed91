// Editing: after every sequence of edits the index equals a fresh parse of the edited text, and
// the text comes out in the layout the option files rely on.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "Common/Xml/CXMLDocument.h"
#include "tests/Common/Xml/XmlTestSupport.h"

using tamber::test::Snapshot;
using tamber::test::U8;

namespace {

using Doc = CXMLDocument;

// One sequence of edits and its outcome. The steps in edit are chained with &&, since each works
// from the position the one before it left; false means that a step did not go as expected.
struct EditCase {
  const char* name;
  const char16_t* start;
  std::function<bool(Doc&)> edit;
  const char16_t* expected;  // the text after the edits, or null when only the index is checked
};

TEST(XmlEditing, EditedIndexEqualsFreshParse) {
  const EditCase cases[] = {
      {"add top-level and children", u"<?xml version=\"1.0\"?>\r\n",
       [](Doc& d) {
         // After EnterElement nothing is current inside R, so A and B become its children.
         // LeaveElement makes R current again, and MNF_CHILD then puts C inside it, after B.
         return d.AddElement(u"R") && d.EnterElement() && d.AddElement(u"A", u"1<2") &&
                d.AddElement(u"B") && d.LeaveElement() && d.AddElement(u"C", 7, Doc::MNF_CHILD);
       },
       u"<?xml version=\"1.0\"?>\r\n<R>\r\n<A>1&lt;2</A>\r\n<B/>\r\n<C>7</C>\r\n</R>\r\n"},
      {"insert before", u"<r>\r\n<a/>\r\n<b/>\r\n</r>",
       [](Doc& d) {
         // x goes before the child b and becomes the child position. EnterElement makes x current,
         // so y is inserted before x, which gives a, y, x, b.
         return d.FindElement() && d.FindChildElement(u"b") &&
                d.AddElement(u"x", nullptr, Doc::MNF_CHILD | Doc::MNF_INSERT) && d.EnterElement() &&
                d.AddElement(u"y", nullptr, Doc::MNF_INSERT);
       },
       u"<r>\r\n<a/>\r\n<y/>\r\n<x/>\r\n<b/>\r\n</r>"},
      {"child into empty tags of each kind", u"<r><e/><f></f><g /></r>",
       [](Doc& d) {
         // The first EnterElement makes e current and the second goes inside it, so c1 becomes its
         // child. An empty tag has to be split into start and end tags to take a child, and the
         // space in "<g >" is kept.
         return d.FindElement() && d.FindChildElement(u"e") && d.EnterElement() &&
                d.EnterElement() && d.AddElement(u"c1") && d.LeaveElement() &&
                d.FindElement(u"f") && d.AddChildElement(u"c2", nullptr, Doc::MNF_WITHNOLINES) &&
                d.FindElement(u"g") && d.AddChildElement(u"c3", u"v");
       },
       u"<r><e>\r\n<c1/>\r\n</e><f><c2/></f><g >\r\n<c3>v</c3>\r\n</g></r>"},
      {"set, replace and remove attributes", u"<r><a x='1' y/><b>t</b></r>",
       [](Doc& d) {
         // Each call changes the length of the start tag, so the next one relies on updated
         // offsets. Removing x must also take one separating space.
         return d.FindElement() && d.FindChildElement(u"a") && d.EnterElement() &&
                d.SetAttribute(u"x", u"it's") && d.SetAttribute(u"y", u"2") &&
                d.SetAttribute(u"z", u"3") && d.RemoveAttribute(d.GetCurrentPos(), u"x");
       },
       u"<r><a y=\"2\" z=\"3\"/><b>t</b></r>"},
      {"set texts", u"<r><a/><b>old</b><c><!--k-->t</c></r>",
       [](Doc& d) {
         // "]]>" would end a CDATA section, so the text is split after "]]" into two sections.
         // Empty text for c removes the comment along with the old text but keeps both tags.
         return d.FindElement() && d.EnterElement() && d.FindElementSetText(u"a", u"new") &&
                d.FindElementSetText(u"b", u"x]]>y", Doc::MNF_WITHCDATA) &&
                d.FindElementSetText(u"c", u"");
       },
       u"<r><a>new</a><b><![CDATA[x]]]]><![CDATA[>y]]></b><c></c></r>"},
      {"remove elements and nodes", u"<r>\r\n<a><z/></a>\r\n<b/>\r\n<!--n-->\r\n<c/>\r\n</r>",
       [](Doc& d) {
         // RemoveElement takes the whole subtree and one line break with it.
         if (!(d.FindElement() && d.EnterElement() && d.FindElement(u"a"))) return false;
         if (!d.RemoveElement()) return false;
         if (d.GetCurrentPos() != 0) return false;  // it was the first
         // With no current position the search starts at the beginning of the content. RemoveNode
         // leaves the line breaks around the node, which is why three in a row remain after b.
         return d.FindNode(Doc::MNT_COMMENT) == Doc::MNT_COMMENT && d.RemoveNode() &&
                d.FindElement(u"c") && d.RemoveNode();
       },
       u"<r>\r\n<b/>\r\n\r\n\r\n</r>"},
      {"remove the only child", u"<r>\r\n<a>\r\n<b/>\r\n</a>\r\n</r>",
       [](Doc& d) {
         // Losing its only child does not collapse a into an empty tag: both tags and one line
         // break stay.
         return d.FindElement(u"/r/a") && d.FindChildElement(u"b") && d.RemoveChildElement();
       },
       u"<r>\r\n<a>\r\n</a>\r\n</r>"},
      {"add nodes", u"<r><a/></r>",
       [](Doc& d) {
         // AddNode writes no line breaks, while AddElement puts e on its own line. The last two
         // calls must be refused: CDATA text that contains its own end mark, and an end tag
         // without a start.
         return d.FindElement() && d.EnterElement() && d.FindElement(u"a") &&
                d.AddNode(Doc::MNT_ELEMENT, u"n") && d.AddNode(Doc::MNT_COMMENT, u"c") &&
                d.AddNode(Doc::MNT_TEXT, u"<t>") && d.AddElement(u"e") &&
                !d.AddNode(Doc::MNT_CDATA_SECTION, u"]]>") &&
                !d.AddNode(Doc::MNT_LONE_END_TAG, u"x");
       },
       u"<r><a/><n/><!--c-->&lt;t&gt;\r\n<e/>\r\n</r>"},
      {"add sub-documents", u"<r>\r\n<a/>\r\n</r>",
       [](Doc& d) {
         // The inserted s becomes the child position, so EnterElement makes it current and
         // FindPrevElement can step back to a. The second fragment then goes inside the empty a,
         // and one with an unended tag is refused.
         return d.FindElement() && d.FindChildElement(u"a") &&
                d.AddSubDocument(u"  <s><t/><u>v</u></s><w/> ", Doc::MNF_CHILD) &&
                d.EnterElement() && d.FindPrevElement(u"a") && d.EnterElement() &&
                d.AddSubDocument(u"<k/>") && !d.AddSubDocument(u"<bad>");
       },
       nullptr},
      {"text node and processing instruction edits", u"<?xml version=\"1.0\"?>\r\n<r>x<a/>y</r>",
       [](Doc& d) {
         // The declaration is the first node, and its attributes can be set like those of an
         // element.
         if (d.FindNode() != Doc::MNT_PROCESSING_INSTRUCTION) return false;
         if (!d.SetAttribute(u"encoding", u"UTF-8")) return false;
         if (!(d.FindElement(u"r") && d.EnterElement())) return false;
         if (d.FindNode(Doc::MNT_TEXT) != Doc::MNT_TEXT) return false;
         // One character becomes 17 once "&" is escaped, so the records for all that follows have
         // to move by 16.
         return d.SetNodeText(d.GetCurrentPos(), u"longer & text");
       },
       u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>longer &amp; text<a/>y</r>"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(c.start);
    ASSERT_TRUE(c.edit(doc));
    if (c.expected) {
      EXPECT_EQ(U8(doc.GetDoc()), U8(c.expected));
    }
    Doc fresh(doc.GetDoc().c_str());
    // Correct text alone proves little: a stale offset or link in the index would show only at a
    // later edit, so the index is compared with one built from scratch.
    EXPECT_EQ(Snapshot(doc), Snapshot(fresh)) << U8(doc.GetDoc());
  }
}

TEST(XmlEditing, SubDocumentIsInsertedAndSelected) {
  Doc doc(u"<r>\r\n<a/>\r\n</r>");
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"a"));
  ASSERT_TRUE(doc.AddSubDocument(u"  <s><t/></s><w/> ", Doc::MNF_CHILD));
  // The spaces around the fragment are dropped, and the fragment's own nodes get no line breaks
  // between them.
  EXPECT_EQ(U8(doc.GetDoc()), "<r>\r\n<a/>\r\n<s><t/></s><w/>\r\n</r>");
  // Of the two inserted elements the first is selected, not the last.
  EXPECT_EQ(U8(doc.GetChildTagName()), "s");
  EXPECT_FALSE(doc.AddSubDocument(u"<x></y>"));
  Doc fresh(doc.GetDoc().c_str());
  EXPECT_EQ(Snapshot(doc), Snapshot(fresh)) << U8(doc.GetDoc());
}

TEST(XmlEditing, ValuelessAttributeGetsNameAndValue) {
  Doc doc(u"<r flag/>");
  ASSERT_TRUE(doc.FindElement() && doc.SetAttribute(u"flag", u"on"));
  // The bare name is replaced where it stands; appending a second "flag" would give the tag a
  // duplicate attribute.
  EXPECT_EQ(U8(doc.GetDoc()), "<r flag=\"on\"/>");
  EXPECT_EQ(U8(doc.GetAttribute(u"flag")), "on");
}

TEST(XmlEditing, RefusedEditsChangeNothing) {
  Doc doc(u"<r><a><b/></a></r>");
  const std::u16string before = doc.GetDoc();
  // Nothing has been found yet, so this and the next four calls lack the position they need.
  EXPECT_FALSE(doc.AddElement(u"x", nullptr, Doc::MNF_CHILD));  // no current element
  EXPECT_FALSE(doc.SetAttribute(u"x", u"1"));
  EXPECT_FALSE(doc.RemoveElement());
  EXPECT_FALSE(doc.RemoveChildElement());
  EXPECT_FALSE(doc.RemoveNode());
  // From here a position exists, so each refusal below has its own cause.
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"a"));
  // An element without an end tag has nothing to close its text.
  EXPECT_FALSE(doc.AddElement(u"x", u"v", Doc::MNF_WITHNOEND));
  EXPECT_FALSE(doc.SetNodeText(doc.GetChildPos(), u"t"));  // it has a child element
  EXPECT_FALSE(doc.RemoveAttribute(doc.GetCurrentPos(), u"none"));
  EXPECT_EQ(doc.GetDoc(), before);
}

TEST(XmlEditing, EditsThatWouldOverflowTheTagLengthFieldsAreRefused) {
  Doc doc(u"<r/>");
  ASSERT_TRUE(doc.FindElement());
  // The value alone is as long as the limit, so with the tag's name and quotes around it the start
  // tag must exceed it.
  const std::u16string huge(XMLElementPos::MAX_START_TAG, u'v');
  EXPECT_FALSE(doc.SetAttribute(u"v", huge.c_str()));
  // An end tag is the name plus three characters, so a name of MAX_END_TAG - 2 is one too long.
  // The text "x" matters: without it the element would be written as an empty tag and have no end
  // tag.
  const std::u16string longName(XMLElementPos::MAX_END_TAG - 2, u'n');  // its end tag: 1,024
  EXPECT_FALSE(doc.AddElement(longName.c_str(), u"x"));
  EXPECT_EQ(U8(doc.GetDoc()), "<r/>");
  EXPECT_TRUE(doc.AddElement(longName.c_str() + 1, u"x"));  // 1,023 still fits
  Doc fresh(doc.GetDoc().c_str());
  EXPECT_EQ(Snapshot(doc), Snapshot(fresh));
}

TEST(XmlEditing, FreedRecordsAreReusedFirst) {
  Doc doc(u"<r><a/><b/></r>");
  const int used = doc.GetUsedCount();
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement(u"a") && doc.RemoveChildElement());
  ASSERT_TRUE(doc.AddChildElement(u"c"));
  // The record freed by removing a must serve for c; taking a new one would raise the count.
  EXPECT_EQ(doc.GetUsedCount(), used);
  Doc fresh(doc.GetDoc().c_str());
  EXPECT_EQ(Snapshot(doc), Snapshot(fresh));
}

// Many mixed sequences of navigation and edits (fixed seeds): after every step the index must
// describe the text exactly as a fresh parse does. Only well-formed markup is added: a lone start
// tag cannot be both unended in the index and the parent of what follows it in the text.
TEST(XmlEditing, RandomEditSequencesKeepTheIndexExact) {
  // So few names make it likely that a search or an attribute edit meets something that exists.
  const char16_t* names[] = {u"a", u"b", u"c"};
  for (unsigned seed = 0; seed < 150; ++seed) {
    std::mt19937 random(seed);
    Doc doc(u"<?xml version=\"1.0\"?>\r\n<r>\r\n<a x='1'>t<!--c--></a>\r\n<b/>\r\n</r>\r\n");
    for (int step = 0; step < 40; ++step) {
      const char16_t* n = names[random() % 3];
      // Values 0 to 14 have a case each, and 15 falls to default, which resets the positions so
      // that later steps start again from the top.
      const int op = static_cast<int>(random() % 16);
      // Results are ignored on purpose: many steps are refused for want of a position, and a
      // refused edit has to leave the index matching the text too.
      switch (op) {
        case 0:
          doc.FindElement(n);
          break;
        case 1:
          doc.FindChildElement(n);
          break;
        case 2:
          doc.EnterElement();
          break;
        case 3:
          doc.LeaveElement();
          break;
        case 4:
          doc.AddElement(
              n, random() % 2 ? u"v&" : nullptr,
              (random() % 2 ? Doc::MNF_INSERT : 0) | (random() % 3 ? 0 : Doc::MNF_WITHNOLINES));
          break;
        case 5:
          doc.AddChildElement(n, random() % 2 ? u"w" : nullptr);
          break;
        case 6:
          doc.SetAttribute(n, u"q'");
          break;
        case 7:
          doc.RemoveAttribute(doc.GetCurrentPos(), n);
          break;
        case 8:
          doc.SetNodeText(doc.GetCurrentPos(), u"t<", random() % 2);
          break;
        case 9:
          doc.RemoveElement();
          break;
        case 10:
          doc.RemoveChildElement();
          break;
        case 11:
          doc.RemoveNode();
          break;
        case 12:
          doc.FindNode();
          break;
        case 13:
          // Picks one of six node type bits, 1 to 32; a kind that is refused counts as a step
          // without change.
          doc.AddNode(1 << (random() % 6), u"nd");
          break;
        case 14:
          // Two elements with a comment between them, so one insertion adds several siblings at
          // once.
          doc.AddSubDocument(u"<s><t/>x</s><!--k--><u/>", random() % 2 ? Doc::MNF_CHILD : 0);
          break;
        default:
          doc.ResetPositions();
          break;
      }
      // Compared after each step and not only at the end, so a failure names the edit that caused
      // it: 150 seeds of 40 steps make 6,000 comparisons.
      Doc fresh(doc.GetDoc().c_str());
      ASSERT_EQ(Snapshot(doc), Snapshot(fresh))
          << "seed " << seed << " step " << step << " op " << op << "\n"
          << U8(doc.GetDoc());
    }
  }
}

}  // namespace
