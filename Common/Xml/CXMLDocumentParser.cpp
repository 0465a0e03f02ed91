// CXMLDocument: the markup scanner (TokenPos, ParseMarkup) and the element parser (ParseElement).
// Neither recurses: nested markup of a document type declaration is skipped in a loop, and open
// elements wait on an explicit stack.
#include <vector>

#include "Common/Xml/CXMLDocument.h"

namespace {

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Quotes are missing on purpose of NextToken's use: it splits names and signs, while quoted values
// are handled by FindAttribute.
bool IsTokenDelimiter(char16_t c) {
  switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'<':
    case u'>':
    case u'=':
    case u'\\':
    case u'/':
    case u'?':
    case u'!':
      return true;
    default:
      return false;
  }
}

bool IsNameEnd(char16_t c) { return IsWhite(c) || c == u'/' || c == u'>'; }

// Folds A to Z alone; letters outside ASCII must be equal even when case is ignored.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

// Compares exactly length units and looks for no terminator, so callers must first make sure that
// both names are that long.
bool SameName(const char16_t* a, const char16_t* b, int length, bool ignoreCase) {
  for (int i = 0; i < length; ++i) {
    if (ignoreCase ? FoldAscii(a[i]) != FoldAscii(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

CString FormatOffsetMessage(const char16_t* format, const char16_t* kind, int offset) {
  CString message;
  message.Format(format, kind, offset);
  return message;
}

}  // namespace

// ---- TokenPos ----

CXMLDocument::TokenPos::TokenPos(std::u16string_view text, unsigned flags)
    : text(text), nTokenFlags(flags) {}

// Takes either a single delimiter or a run of other characters. nR is inclusive, so at the end of
// the text, where false is returned, nR = nL - 1 marks an empty token. In "<a b>" from offset 1
// the token is "a" with nL = nR = 1, and nNext becomes 2.
bool CXMLDocument::TokenPos::NextToken() {
  if (!SkipWhitespace(text, nNext)) {
    nL = nNext;
    nR = nNext - 1;
    return false;
  }
  const int n = static_cast<int>(text.size());
  nL = nNext;
  int i = nNext;
  if (IsTokenDelimiter(text[i])) {
    ++i;
  } else {
    while (i < n && !IsTokenDelimiter(text[i])) ++i;
  }
  nR = i - 1;
  nNext = i;
  return true;
}

bool CXMLDocument::TokenPos::MatchName(const char16_t* name) const {
  if (!name) return false;
  const int length = TokenLength();
  // The name may be shorter than the token. Finding its end first keeps SameName and the read of
  // name[length] within the string.
  for (int i = 0; i < length; ++i) {
    if (!name[i]) return false;
  }
  if (!SameName(text.data() + nL, name, length, nTokenFlags & MDF_IGNORECASE)) return false;
  // The name may sit inside a path, so what follows must end it: the token "id" matches "id]" but
  // not "idx".
  const char16_t after = name[length];
  return !after || after == u' ' || after == u'=' || after == u'/' || after == u'[' ||
         after == u']';
}

std::u16string CXMLDocument::TokenPos::GetTokenText() const {
  if (nL > nR) return {};
  return std::u16string(text.substr(nL, nR - nL + 1));
}

// Walks the tag from nNext, which must be just after "<" or "<?". A search by name ends on the
// value without its quotes, or on the name itself if it has no value. A search by index ends on
// the attribute's name, with nNext right behind it.
bool CXMLDocument::TokenPos::FindAttribute(const char16_t* name, int index) {
  const int n = static_cast<int>(text.size());
  // In <a x="1" y="2"> the tag name raises the counter to 0 and x raises it to 1, so index 1 stops
  // at y.
  int counter = -1;  // the first name token is the tag name
  bool matched = false;
  bool afterEquals = false;
  int matchL = 0, matchR = -1, matchPreStart = 0, matchPreLength = 0;
  nTokenFlags &= ~TOKEN_QUOTED;

  // That a matched name has no value shows only at the token after it. By then nL and nR have
  // moved on, so the remembered range is put back.
  auto returnMatchedName = [&] {
    nL = matchL;
    nR = matchR;
    nPreSpaceStart = matchPreStart;
    nPreSpaceLength = matchPreLength;
    nTokenFlags &= ~TOKEN_QUOTED;
    return true;
  };

  for (;;) {
    const int preStart = nNext;
    if (!SkipWhitespace(text, nNext)) return matched ? returnMatchedName() : false;
    const char16_t c = text[nNext];
    int start = nNext;
    if (c == u'"' || c == u'\'') {
      // Everything up to the same quote character is one token, so ">" or "=" within a value can't
      // end the tag or start another value. An unclosed quote runs to the end of the text.
      int close = start + 1;
      while (close < n && text[close] != c) ++close;
      nL = start + 1;
      nR = close - 1;
      nNext = close < n ? close + 1 : n;
      nTokenFlags |= TOKEN_QUOTED;
      if (matched) {
        nPreSpaceStart = matchPreStart;
        nPreSpaceLength = matchPreLength;
        return true;
      }
      afterEquals = false;
      continue;
    }
    nTokenFlags &= ~TOKEN_QUOTED;
    int i = start;
    // A value without quotes ends at white space or ">", so a slash is part of it: in <a x=b/c>
    // the value is "b/c".
    if (afterEquals) {
      while (i < n && !IsWhite(text[i]) && text[i] != u'>') ++i;
      nL = start;
      nR = i - 1;
      nNext = i;
      if (matched) {
        nPreSpaceStart = matchPreStart;
        nPreSpaceLength = matchPreLength;
        return true;
      }
      afterEquals = false;
      continue;
    }
    auto isStop = [](char16_t ch) {
      return ch == u'=' || IsWhite(ch) || ch == u'>' || ch == u'/' || ch == u'?';
    };
    if (isStop(c)) {
      ++i;
    } else {
      while (i < n && !isStop(text[i])) ++i;
    }
    nL = start;
    nR = i - 1;
    nNext = i;
    if (c == u'=') {
      afterEquals = true;
      continue;
    }
    if (c == u'>' || c == u'/' || c == u'?') {
      nNext = start;  // the tag ends here: leave its closing characters for the caller
      return matched ? returnMatchedName() : false;
    }
    // A name token.
    if (matched) return returnMatchedName();  // the matched attribute has no value
    // Below 0 this is the tag name, which must not be taken for an attribute even if it equals the
    // name sought.
    if (counter >= 0) {
      if (name) {
        if (MatchName(name)) {
          matched = true;
          matchL = nL;
          matchR = nR;
          matchPreStart = preStart;
          matchPreLength = start - preStart;
        }
      } else if (counter == index) {
        nPreSpaceStart = preStart;
        nPreSpaceLength = start - preStart;
        return true;
      }
    }
    ++counter;
  }
}

// ---- Scanner ----

bool CXMLDocument::SkipWhitespace(std::u16string_view text, int& offset) {
  // The offset moves in either case; false says that it reached the end and that there is no
  // character to read there.
  const int n = static_cast<int>(text.size());
  while (offset < n && IsWhite(text[offset])) ++offset;
  return offset < n;
}

// Reads one construct at token.nNext and moves past it. Returns its MNT_ type, 0 for an end tag,
// -1 for faulty markup with the message in strName, and -2 at the end of the text. Every result
// but -2 consumes at least one character, so a loop over it comes to an end.
int CXMLDocument::ParseMarkup(TokenPos& token, MarkupNode& node) {
  const std::u16string_view text = token.text;
  const int n = static_cast<int>(text.size());
  const int start = token.nNext;
  node.nStart = start;
  node.nNodeFlags = 0;
  node.nNameStart = node.nNameLength = 0;
  node.strName.Empty();
  node.nNodeType = 0;
  node.nLength = 0;
  if (start >= n) return -2;

  auto finish = [&](int type, int end) {  // end: one past the construct
    token.nNext = end;
    node.nLength = end - start;
    node.nNodeType = type;
    return type;
  };
  // Skips just past the next ">" or up to the next "<", so the markup after the fault is still
  // read: in "<1a><b>" the fault covers "<1a>" and the next call finds b.
  auto faulty = [&](const char16_t* what) {
    node.strName = FormatOffsetMessage(u"Incorrect %s at offset %d", what, start);
    int i = start + 1;
    while (i < n && text[i] != u'>' && text[i] != u'<') ++i;
    return finish(-1, (i < n && text[i] == u'>') ? i + 1 : i);
  };
  // No end was found, so the rest of the text goes with the faulty node and the next call returns
  // -2.
  auto unterminated = [&](const char16_t* kind) {
    node.strName = FormatOffsetMessage(u"%s at offset %d unterminated", kind, start);
    return finish(-1, n);
  };
  auto nameRange = [&](int from, bool stopAtQuestion) {
    int i = from;
    while (i < n && !IsNameEnd(text[i]) && !(stopAtQuestion && text[i] == u'?')) ++i;
    node.nNameStart = from;
    node.nNameLength = i - from;
    return i;
  };
  // The first ">" outside quotes from |from|; -1 when the text ends first.
  auto closeOutsideQuotes = [&](int from) {
    // Each kind of quote is plain text inside the other, so an apostrophe in "it's" doesn't open a
    // quoted stretch.
    bool inDouble = false, inSingle = false;
    for (int i = from; i < n; ++i) {
      const char16_t c = text[i];
      if (c == u'"' && !inSingle) {
        inDouble = !inDouble;
      } else if (c == u'\'' && !inDouble) {
        inSingle = !inSingle;
      } else if (c == u'>' && !inDouble && !inSingle) {
        return i;
      }
    }
    return -1;
  };
  // The first ">" from |from| preceded by |before| (which must lie at |minEnd| or later).
  auto closeAfter = [&](int from, std::u16string_view before, int minEnd) {
    const int m = static_cast<int>(before.size());
    for (int i = from; i < n; ++i) {
      // The minimum keeps the opening characters from serving as the closing ones: in "<!-->" the
      // dashes belong to the opening, so the comment goes on, while "<!---->" is complete.
      if (text[i] == u'>' && i - m >= minEnd && text.substr(i - m, m) == before) return i;
    }
    return -1;
  };

  const char16_t first = text[start];
  if (first != u'<') {
    // A run counts as white space until the first other character turns it into text. Text also
    // ends after a ">", so "a > b" gives two text nodes, "a >" and " b".
    int type = IsWhite(first) ? MNT_WHITESPACE : MNT_TEXT;
    int i = start + 1;
    while (i < n && text[i] != u'<') {
      if (type == MNT_WHITESPACE && !IsWhite(text[i])) type = MNT_TEXT;
      if (type == MNT_TEXT && text[i] == u'>') {
        ++i;
        break;
      }
      ++i;
    }
    return finish(type, i);
  }

  if (start + 1 >= n) return unterminated(u"tag");
  const char16_t c1 = text[start + 1];
  // Units from "a" upwards are accepted without a table, which lets in names that start with a
  // letter outside ASCII.
  if ((c1 >= u'A' && c1 <= u'Z') || c1 == u'_' || c1 == u':' || c1 >= u'a') {
    const int nameEnd = nameRange(start + 1, false);
    const int close = closeOutsideQuotes(nameEnd);
    if (close < 0) return unterminated(u"Element tag");
    if (close + 1 - start > XMLElementPos::MAX_START_TAG) {
      // The record's tag-length field cannot hold it: flag it rather than store a wrong length.
      node.strName = FormatOffsetMessage(u"%s at offset %d too long", u"Element tag", start);
      return finish(-1, close + 1);
    }
    if (text[close - 1] == u'/' && close - 1 >= nameEnd) {
      const int slash = close - 1;
      const char16_t before = text[slash - 1];
      // The slash closes the element only if it can't belong to an unquoted value: <a/>, <a /> and
      // <a x="1"/> are empty elements, but in <a x=1/> the value is "1/", as FindAttribute reads
      // it too.
      if (slash == nameEnd || IsWhite(before) || before == u'"' || before == u'\'') {
        node.nNodeFlags |= MNODE_EMPTY_TAG;
      }
    }
    return finish(MNT_ELEMENT, close + 1);
  }
  if (c1 == u'/') {
    const int nameEnd = nameRange(start + 2, false);
    // The name of an end tag is handed over in the token, not in the node; ParseElement takes it
    // from nL and nR.
    token.nL = start + 2;
    token.nR = nameEnd - 1;
    node.nNameStart = node.nNameLength = 0;
    int close = nameEnd;
    while (close < n && text[close] != u'>') ++close;
    if (close >= n) return unterminated(u"Element end tag");
    if (close + 1 - start > XMLElementPos::MAX_END_TAG) {
      node.strName = FormatOffsetMessage(u"%s at offset %d too long", u"Element end tag", start);
      return finish(-1, close + 1);
    }
    return finish(0, close + 1);
  }
  if (c1 == u'?') {
    nameRange(start + 2, true);
    const int close = closeAfter(start + 2, u"?", start + 2);
    if (close < 0) return unterminated(u"Processing instruction");
    return finish(MNT_PROCESSING_INSTRUCTION, close + 1);
  }
  if (c1 != u'!') return faulty(u"tag name character");

  if (start + 2 >= n) return unterminated(u"tag");
  const char16_t c2 = text[start + 2];
  if (c2 == u'-') {
    if (start + 3 >= n) return unterminated(u"tag");
    if (text[start + 3] != u'-') return faulty(u"comment tag");
    const int close = closeAfter(start + 4, u"--", start + 4);
    if (close < 0) return unterminated(u"Comment");
    return finish(MNT_COMMENT, close + 1);
  }
  if (c2 == u'[') {
    if (start + 3 >= n) return unterminated(u"tag");
    if (text[start + 3] != u'C') return faulty(u"tag");
    // The opening "<![CDATA[" is 9 characters long, and the closing brackets have to come after
    // it. Quotes and "<" inside the section mean nothing.
    const int close = closeAfter(start + 4, u"]]", start + 9);
    if (close < 0) return unterminated(u"CDATA Section");
    return finish(MNT_CDATA_SECTION, close + 1);
  }
  // Declarations standing on their own, such as <!ENTITY ...>, become nodes here. Inside a
  // <!DOCTYPE ...> they never get this far, because the loop below skips them.
  if (c2 == u'E' || c2 == u'A' || c2 == u'N') {
    const int close = closeOutsideQuotes(start + 2);
    if (close < 0) return unterminated(u"Doctype");
    return finish(MNT_DOCUMENT_TYPE, close + 1);
  }
  if (c2 != u'D') return faulty(u"! tag");

  // A document type declaration: nested markup of its internal subset is skipped construct by
  // construct; only a ">" outside it and outside quotes ends the declaration.
  int i = start + 2;
  bool inDouble = false, inSingle = false;
  while (i < n) {
    const char16_t c = text[i];
    if (c == u'"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == u'\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inDouble && !inSingle) {
      if (c == u'>') return finish(MNT_DOCUMENT_TYPE, i + 1);
      if (c == u'<') {
        // Comments and processing instructions are skipped by their own endings, since an
        // apostrophe in a comment such as "don't" would otherwise open a quote and hide the rest
        // of the declaration.
        int close;
        if (text.substr(i, 4) == u"<!--") {
          close = closeAfter(i + 4, u"--", i + 4);
        } else if (text.substr(i, 2) == u"<?") {
          close = closeAfter(i + 2, u"?", i + 2);
        } else {
          close = closeOutsideQuotes(i + 1);
        }
        if (close < 0) break;
        i = close + 1;
        continue;
      }
    }
    ++i;
  }
  return unterminated(u"Doctype");
}

// ---- Element parser ----

// The open elements of a parse: record index, name range and start offset of each.
class CXMLDocument::MarkupNodeStack {
 public:
  // Names are kept as ranges of the parsed text, which has to stay in place until the parse is
  // over.
  struct Entry {
    int iPos;
    int nNameStart;
    int nNameLength;
    int nStart;
  };
  MarkupNodeStack() { Allocate(6); }
  void Allocate(int room) {
    std::vector<Entry> grown;
    grown.reserve(room);
    grown.assign(m_entries.begin(), m_entries.end());
    m_entries.swap(grown);
  }
  void Push(const Entry& entry) {
    // Growing by more than double (room for 6, 18, 42 and so on) keeps the cost of each push
    // constant on average, however deep the nesting.
    if (m_entries.size() == m_entries.capacity()) {
      Allocate(static_cast<int>(2 * m_entries.capacity() + 6));
    }
    m_entries.push_back(entry);
  }
  void Pop() { m_entries.pop_back(); }
  // The index of the innermost open element, or -1 when none is open.
  int Top() const { return static_cast<int>(m_entries.size()) - 1; }
  const Entry& At(int i) const { return m_entries[i]; }

 private:
  std::vector<Entry> m_entries;
};

void CXMLDocument::SetParseMessage(const CString& message) {
  if (m_strResult.IsEmpty()) m_strResult = message;  // only the first message of a parse stays
}

// The first child's iElemPrev holds the last child, so adding takes the same time however many
// siblings there are. Adding C to A and B sets B's next to C, C's previous to B and A's previous
// to C. An only child is its own previous.
void CXMLDocument::LinkAsLastChild(int iPosParent, int iPos) {
  XMLElementPos& parent = Elem(iPosParent);
  XMLElementPos& rec = Elem(iPos);
  rec.iElemParent = iPosParent;
  rec.iElemNext = 0;
  if (!parent.iElemChild) {
    parent.iElemChild = iPos;
    rec.nFlags |= XMLElementPos::EP_FIRST;
    rec.iElemPrev = iPos;
  } else {
    XMLElementPos& firstChild = Elem(parent.iElemChild);
    const int last = firstChild.iElemPrev;
    Elem(last).iElemNext = iPos;
    rec.iElemPrev = last;
    firstChild.iElemPrev = iPos;
  }
}

// Reduces an element without an end tag to its start tag and hands its children to its parent. If
// <a><b/><c/> ends there, a, b and c become siblings in that order. The parse error is noted on
// iPosStart, the record the whole parse hangs from.
void CXMLDocument::CloseWithoutEndTag(int iPos, int iPosStart) {
  Elem(iPosStart).nFlags |= XMLElementPos::EP_PARSE_ERROR;
  XMLElementPos& rec = Elem(iPos);
  rec.nFlags |= XMLElementPos::EP_UNENDED;
  rec.SetEndTagLen(0);
  rec.nLength = rec.StartTagLen();
  const int iPosParent = rec.iElemParent;
  // Its children become its following siblings. It is the last child of its parent here: while
  // it was open, every later element went inside it, and the open elements around it have been
  // closed before it.
  if (const int firstChild = rec.iElemChild) {
    // Must be read before the first child's iElemPrev is overwritten below, as it is the quick way
    // to the last one.
    const int lastChild = Elem(firstChild).iElemPrev;
    for (int c = firstChild; c; c = Elem(c).iElemNext) Elem(c).iElemParent = iPosParent;
    Elem(firstChild).nFlags &= ~XMLElementPos::EP_FIRST;
    Elem(firstChild).iElemPrev = iPos;
    rec.iElemNext = firstChild;
    // The moved children now end the parent's list, so its first child must refer to the last of
    // them. That first child may be this very element.
    Elem(Elem(iPosParent).iElemChild).iElemPrev = lastChild;
    rec.iElemChild = 0;
  }
  // The stray markup lay in the content that has just passed to the parent, so its flag goes there
  // too.
  if (rec.nFlags & XMLElementPos::EP_LONE_END_TAG) {
    rec.nFlags &= ~XMLElementPos::EP_LONE_END_TAG;
    Elem(iPosParent).nFlags |= XMLElementPos::EP_LONE_END_TAG;
  }
}

// Closes the entries above index keep, which itself stays open; -1 closes them all.
void CXMLDocument::CloseOpenElementsAbove(MarkupNodeStack& stack, int keep, int iPosStart) {
  // Outermost first: each one is then the last child of the parent its children move to, so
  // every record moves once. Innermost first, each open level would move all the records the
  // levels inside it had handed on, and a file of nothing but start tags would take quadratic
  // time.
  for (int i = keep + 1; i <= stack.Top(); ++i) CloseWithoutEndTag(stack.At(i).iPos, iPosStart);
  while (stack.Top() > keep) stack.Pop();
}

// Builds the records for token.text under iPosParent and returns the first one, or 0 if the text
// has no element. Faulty markup doesn't stop the parse: it sets flags and the first message, and
// reading goes on. iPosCurrent is the innermost open element, or iPosParent when the stack is
// empty.
int CXMLDocument::ParseElement(int iPosParent, TokenPos& token) {
  token.nNext = 0;
  m_strResult.Empty();
  const std::u16string_view text = token.text;
  const bool ignoreCase = token.nTokenFlags & MDF_IGNORECASE;
  MarkupNodeStack stack;
  int iPosCurrent = iPosParent;
  int iPosFirst = 0;
  MarkupNode node;

  auto nameOf = [&](const MarkupNodeStack::Entry& e) {
    return CString(text.data() + e.nNameStart, e.nNameLength);
  };

  for (;;) {
    const int type = ParseMarkup(token, node);
    if (type == -2) break;
    if (type == MNT_ELEMENT) {
      const int iPos = AllocatePosition();
      XMLElementPos& rec = Elem(iPos);
      // Has to come before LinkAsLastChild, which sets EP_FIRST in these flags; clearing them
      // afterwards would lose it.
      rec.nFlags = 0;
      rec.nStart = node.nStart;
      rec.nTagLengths = 0;
      rec.SetStartTagLen(node.nLength);
      rec.iElemChild = 0;
      LinkAsLastChild(iPosCurrent, iPos);
      if (!iPosFirst) iPosFirst = iPos;
      if (node.nNodeFlags & MNODE_EMPTY_TAG) {
        rec.nLength = node.nLength;
      } else {
        rec.nLength = node.nLength;  // until its end tag is found
        stack.Push({iPos, node.nNameStart, node.nNameLength, node.nStart});
        iPosCurrent = iPos;
      }
    } else if (type == 0) {
      const int endNameLength = token.nR - token.nL + 1;
      const char16_t* endName = text.data() + token.nL;
      int match = stack.Top();
      // Searches from the innermost element outwards, so an end tag closes the nearest open
      // element of its name, even if others inside that one are still open.
      while (match >= 0) {
        const auto& e = stack.At(match);
        if (e.nNameLength == endNameLength &&
            SameName(text.data() + e.nNameStart, endName, endNameLength, ignoreCase)) {
          break;
        }
        --match;
      }
      // An end tag that fits no open element leaves the stack as it is; the current element is
      // marked as containing it, and parsing continues there.
      if (match < 0) {
        Elem(iPosParent).nFlags |= XMLElementPos::EP_PARSE_ERROR;
        Elem(iPosCurrent).nFlags |= XMLElementPos::EP_LONE_END_TAG;
        CString message;
        message.Format(u"No start tag for end tag '%s' at offset %d",
                       CString(endName, endNameLength), node.nStart);
        SetParseMessage(message);
        continue;
      }
      if (match < stack.Top()) {
        // The message is made before the elements are closed, since closing them removes the entry
        // that inner refers to. In <a><b></a> it names b, which then stays in a as a bare start
        // tag.
        const auto& inner = stack.At(stack.Top());
        CString message;
        message.Format(u"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                       CString(endName, endNameLength), node.nStart, nameOf(inner), inner.nStart);
        SetParseMessage(message);
        CloseOpenElementsAbove(stack, match, iPosParent);
      }
      const int iPos = stack.At(match).iPos;
      XMLElementPos& rec = Elem(iPos);
      // The length runs from the start tag through the end tag: in <a>hi</a> the end tag is at 5
      // and 4 long, so a at 0 gets 9.
      rec.nLength = node.nStart + node.nLength - rec.nStart;
      rec.SetEndTagLen(node.nLength);
      stack.Pop();
      iPosCurrent = rec.iElemParent;
    } else if (type == -1) {
      // Faulty markup is flagged like a lone end tag on the element it lies in, as neither has a
      // record of its own.
      Elem(iPosParent).nFlags |= XMLElementPos::EP_PARSE_ERROR;
      Elem(iPosCurrent).nFlags |= XMLElementPos::EP_LONE_END_TAG;
      SetParseMessage(node.strName);
    }
    // Text, white space, comments, processing instructions, CDATA and declarations: no record.
  }

  // The text ended with elements still open. The message names the innermost one; then all of them
  // are closed without an end tag.
  if (stack.Top() >= 0) {
    const auto& inner = stack.At(stack.Top());
    CString message;
    message.Format(u"Element '%s' at offset %d not ended", nameOf(inner), inner.nStart);
    SetParseMessage(message);
    CloseOpenElementsAbove(stack, -1, iPosParent);
  }
  return iPosFirst;
}
