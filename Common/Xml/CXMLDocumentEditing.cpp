// CXMLDocument: editing in place. Every operation changes the one text and then moves the offsets
// of exactly the records that follow the change, so that the index always describes the text as a
// fresh parse would. Editing never reparses the document.
#include <algorithm>

#include "Common/Xml/CXMLDocument.h"

namespace {

// Added after new markup unless MNF_WITHNOLINES is set. InsertNodeText relies on its length of 2
// when it moves an offset past it.
constexpr std::u16string_view kCrLf = u"\r\n";

std::u16string IntText(int value) {
  CString text;
  text.Format(u"%d", value);
  return text.str();
}

}  // namespace

// ---- Keeping the index consistent ----

void CXMLDocument::ReplaceText(int offset, int length, std::u16string_view text) {
  // The capacity grows by half of the new length plus 128 units, so a series of small edits does
  // not reallocate each time: a new length of 1100 that does not fit reserves 1778. A reallocation
  // leaves views of m_strDoc dangling, so a TokenPos made before this call must not read its text
  // afterwards.
  const size_t newLength = m_strDoc.size() - length + text.size();
  if (newLength > m_strDoc.capacity()) m_strDoc.reserve(newLength + newLength / 2 + 128);
  m_strDoc.replace(offset, length, text);
}

// Moves the start of every descendant of iPos, but not of iPos itself. The walk uses the child,
// next and parent links instead of recursion, so deep nesting costs no stack.
void CXMLDocument::ShiftSubtree(int iPos, int delta) {
  int cur = Elem(iPos).iElemChild;
  while (cur) {
    Elem(cur).nStart += delta;
    if (Elem(cur).iElemChild) {
      cur = Elem(cur).iElemChild;
      continue;
    }
    while (cur != iPos && !Elem(cur).iElemNext) cur = Elem(cur).iElemParent;
    // Climbing ends at iPos, so the walk never strays into the siblings of iPos.
    if (cur == iPos) break;
    cur = Elem(cur).iElemNext;
  }
}

// Takes a change of delta units at or inside iPos into the rest of the index. Later siblings at
// each level move with their subtrees, while ancestors, which contain the change, only grow in
// length, up to and including record 0, the document. The start and length of iPos stay the
// caller's business; its descendants move only when bAfterPos is false. The element must already
// be linked, because the walk follows its links.
void CXMLDocument::ShiftFollowingOffsets(int iPos, int delta, bool bAfterPos) {
  if (!iPos || Elem(iPos).StartTagLen() == 0) return;
  if (!bAfterPos) ShiftSubtree(iPos, delta);
  for (int i = iPos;;) {
    for (int s = Elem(i).iElemNext; s; s = Elem(s).iElemNext) {
      Elem(s).nStart += delta;
      ShiftSubtree(s, delta);
    }
    const int parent = Elem(i).iElemParent;
    Elem(parent).nLength += delta;
    if (!parent) break;
    i = parent;
  }
}

// Here iPos is the element just before the edit, or 0 when no child of iPosParent precedes it. Use
// this for edits between elements; a change inside an element's own tags or content also needs
// that element's lengths corrected.
void CXMLDocument::AdjustAfterEdit(int iPosParent, int iPos, int delta) {
  if (iPos) {
    ShiftFollowingOffsets(iPos, delta, true);
    return;
  }
  // The edit lies before the parent's first child.
  if (const int first = Elem(iPosParent).iElemChild) {
    // ShiftFollowingOffsets never moves the start of the record it is given, so the first child's
    // start is moved here. The parent's length then follows through the walk upwards.
    Elem(first).nStart += delta;
    ShiftFollowingOffsets(first, delta, false);
  } else {
    // Without children no walk would reach the parent's own length, so it is added by hand. For
    // parent 0 this is the whole job, as the call below returns at once.
    Elem(iPosParent).nLength += delta;
    ShiftFollowingOffsets(iPosParent, delta, true);
  }
}

// Links iPos after iPosRef, or as first child when iPosRef is 0. The sibling list is half a ring:
// iElemNext of the last child is 0, but iElemPrev of the first child names the last one, which
// makes appending cheap. EP_FIRST marks the child whose iElemPrev has that other meaning. Only
// links and this flag change, not offsets.
void CXMLDocument::LinkElement(int iPosParent, int iPosRef, int iPos) {
  XMLElementPos& rec = Elem(iPos);
  XMLElementPos& parent = Elem(iPosParent);
  rec.iElemParent = iPosParent;
  if (iPosRef) {
    XMLElementPos& ref = Elem(iPosRef);
    rec.nFlags &= ~XMLElementPos::EP_FIRST;
    rec.iElemNext = ref.iElemNext;
    rec.iElemPrev = iPosRef;
    if (ref.iElemNext) {
      Elem(ref.iElemNext).iElemPrev = iPos;
    } else {
      // The reference was the last child, so the first child's link to the last one must now name
      // the new element.
      Elem(parent.iElemChild).iElemPrev = iPos;
    }
    ref.iElemNext = iPos;
  } else {
    rec.nFlags |= XMLElementPos::EP_FIRST;
    if (const int oldFirst = parent.iElemChild) {
      XMLElementPos& old = Elem(oldFirst);
      rec.iElemNext = oldFirst;
      // The new first child takes over the link to the last child. With a single child A, whose
      // iElemPrev is A itself, inserting B in front gives B.iElemPrev = A and A.iElemPrev = B.
      rec.iElemPrev = old.iElemPrev;
      old.nFlags &= ~XMLElementPos::EP_FIRST;
      old.iElemPrev = iPos;
    } else {
      rec.iElemNext = 0;
      rec.iElemPrev = iPos;
    }
    parent.iElemChild = iPos;
  }
}

// Takes iPos out of its sibling list and frees it with its subtree. Returns the previous sibling,
// or 0 when it was the first child. Neither text nor offsets change, so callers must copy what
// they need from the record beforehand.
int CXMLDocument::UnlinkElement(int iPos) {
  XMLElementPos& rec = Elem(iPos);
  XMLElementPos& parent = Elem(rec.iElemParent);
  int prev = 0;
  if (!rec.IsFirst()) {
    prev = rec.iElemPrev;
    Elem(prev).iElemNext = rec.iElemNext;
    if (rec.iElemNext) {
      Elem(rec.iElemNext).iElemPrev = prev;
    } else {
      Elem(parent.iElemChild).iElemPrev = prev;
    }
  } else if (rec.iElemNext) {
    XMLElementPos& next = Elem(rec.iElemNext);
    next.nFlags |= XMLElementPos::EP_FIRST;
    // The next sibling becomes first and inherits the link to the last child. With children A and
    // B, removing A leaves B.iElemPrev = B.
    next.iElemPrev = rec.iElemPrev == iPos ? rec.iElemNext : rec.iElemPrev;
    parent.iElemChild = rec.iElemNext;
  } else {
    parent.iElemChild = 0;
  }
  FreeSubtree(iPos);
  return prev;
}

// Puts request.strMarkup into the text and reports where it landed: request.nStart and nLength
// then cover the markup without added line breaks, and iPosRef becomes the sibling to link after.
// Of the index only the tag lengths and EP_UNENDED flag of an empty parent change. Linking and
// shifting are left to the caller, which measures the growth as the difference in text size, since
// line breaks and a new end tag may be added.
int CXMLDocument::InsertNodeText(int iPosParent, int& iPosRef, NodeRequest& request) {
  XMLElementPos& parent = Elem(iPosParent);
  const int flags = request.nFlags;
  const bool parentEmpty = iPosParent && parent.IsEmptyElement();
  const bool loneStartTag = parentEmpty && (parent.nFlags & XMLElementPos::EP_UNENDED);
  const bool parentNoContent =
      iPosParent && !parentEmpty && parent.ContentStart() == parent.ContentEnd();

  int offset;
  // A length other than 0 means that the current node is not an element; the place is then taken
  // from its range, and iPosRef, the element before it, stays valid as the link reference.
  if (request.nLength) {
    offset = request.nStart + ((flags & MNF_INSERT) ? 0 : request.nLength);
  } else if (iPosRef) {
    offset = Elem(iPosRef).nStart + ((flags & MNF_INSERT) ? 0 : Elem(iPosRef).nLength);
  } else if (parentEmpty) {
    offset = parent.nStart + parent.StartTagLen() - (loneStartTag ? 0 : 1);
  } else if (flags & (MNF_INSERT | MNF_REPLACE)) {
    offset = iPosParent ? parent.ContentStart() : 0;
  } else {
    offset = iPosParent ? parent.ContentEnd() : static_cast<int>(m_strDoc.size());
  }
  if (!(flags & (MNF_WITHNOLINES | MNF_REPLACE)) && !parentEmpty) {
    int end = offset;
    // Lets the new markup start after the existing line break. Adding <x/> after <a/> in
    // "<a/>\r\n<b/>" moves the offset from 4 to 6 and gives "<a/>\r\n<x/>\r\n<b/>".
    if (IsWhitespaceToMarkup(offset, end)) offset = end;
  }
  if (!request.nLength) {
    if (flags & MNF_INSERT) {
      // Inserting before an element means linking after its predecessor. The first child has none,
      // and its iElemPrev names the last child, hence the 0.
      if (iPosRef) iPosRef = Elem(iPosRef).IsFirst() ? 0 : Elem(iPosRef).iElemPrev;
    } else if (!iPosRef && parent.iElemChild) {
      // No reference means appending at the content's end, so the link reference is the last
      // child, found through the first child's iElemPrev.
      iPosRef = Elem(parent.iElemChild).iElemPrev;
    }
  }

  std::u16string text = std::move(request.strMarkup);
  // From here nLength is the length of the new markup instead of that of the current node, so the
  // tests of it above must come first. It is taken before the line break is appended, which keeps
  // the break out of the new node's range.
  request.nLength = static_cast<int>(text.size());
  const bool lines = !(flags & MNF_WITHNOLINES);
  if (lines) {
    text += kCrLf;
    if (parentEmpty || parentNoContent) offset += 2;  // the markup will follow a CR LF
  }

  int replaced = 0;
  if (parentEmpty) {
    // The empty tag opens: ">" (and a line break), the markup, then "</name" before the old ">".
    int nameStart = 0, nameLength = 0;
    TagNameRange(iPosParent, nameStart, nameLength);
    std::u16string opened = lines ? u">\r\n" : u">";
    opened += text;
    opened += u"</";
    opened.append(m_strDoc, nameStart, nameLength);
    const int at = parent.nStart + parent.StartTagLen() - 1;  // the ">", or the "/" of "/>"
    if (loneStartTag) {
      ReplaceText(at, 0, opened);
      parent.nFlags &= ~XMLElementPos::EP_UNENDED;
    } else {
      // The "/" gives way to the opened text and the old ">" ends the new end tag. Adding <b/> to
      // <a/> replaces the unit at 2 and gives "<a>\r\n<b/>\r\n</a>": the start tag shrinks from 4
      // to 3 units, the end tag has 1 + 3, and the markup starts at 5.
      ReplaceText(at - 1, 1, opened);
      replaced = 1;
      parent.SetStartTagLen(parent.StartTagLen() - 1);
    }
    parent.SetEndTagLen(nameLength + 3);
    // Without line breaks the markup directly follows the ">" of the start tag. That is at for a
    // former "/>", whose slash is gone, and one further for a lone start tag, whose ">" was
    // inserted at that place.
    if (!lines) offset = at + (loneStartTag ? 1 : 0);
  } else if (flags & MNF_REPLACE) {
    replaced = parent.ContentEnd() - parent.ContentStart();
    offset = parent.ContentStart();
    ReplaceText(offset, replaced, text);
  } else if (parentNoContent) {
    if (lines) text.insert(0, kCrLf);
    ReplaceText(parent.ContentStart(), 0, text);
  } else {
    ReplaceText(offset, 0, text);
  }
  request.nStart = offset;
  return replaced;
}

// Wraps text as a node of the given type; null counts as empty. For an element the text is the
// name, for a processing instruction the target and whatever follows it, and a document type is
// taken over as complete markup.
bool CXMLDocument::BuildNodeText(int nodeType, const char16_t* text, std::u16string& markup) {
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  switch (nodeType) {
    case MNT_ELEMENT:
      markup = u"<" + std::u16string(value) + u"/>";
      return true;
    case MNT_TEXT:
    case MNT_WHITESPACE:
      markup = EscapeText(value, 0).str();
      return true;
    case MNT_CDATA_SECTION:
      // The sequence would end the section early and leave the rest as ordinary content, so the
      // text is refused.
      if (value.find(u"]]>") != std::u16string_view::npos) return false;
      markup = u"<![CDATA[" + std::u16string(value) + u"]]>";
      return true;
    case MNT_PROCESSING_INSTRUCTION:
      markup = u"<?" + std::u16string(value) + u"?>";
      return true;
    case MNT_COMMENT:
      markup = u"<!--" + std::u16string(value) + u"-->";
      return true;
    case MNT_DOCUMENT_TYPE:
      markup = value;
      return true;
    case MNT_LONE_END_TAG:
      return false;
    default:
      // For types not listed the markup is empty. SetNodeText on a faulty construct
      // (MNT_NODE_ERROR) thereby takes its characters out of the text.
      markup.clear();
      return true;
  }
}

// ---- Adding ----

void CXMLDocument::InsertionPlace(int flags, NodeRequest& request, int& iPosParent,
                                  int& iPosRef) const {
  if (flags & MNF_CHILD) {
    iPosParent = m_iPos;
    iPosRef = m_iPosChild;
  } else {
    iPosParent = m_iPosParent;
    iPosRef = m_iPos;
    if (m_nNodeType > MNT_ELEMENT) {
      request.nStart = m_nNodeOffset;
      request.nLength = m_nNodeLength;
    }
  }
}

// Builds the markup, inserts it, fills a record, links it and shifts what follows. All refusals
// come before the first change, so a false result leaves text, index and position as they were.
bool CXMLDocument::AddElement(const char16_t* name, const char16_t* value, int flags) {
  const std::u16string_view nameText = name ? std::u16string_view(name) : std::u16string_view();
  const std::u16string_view valueText = value ? std::u16string_view(value) : std::u16string_view();
  if ((flags & MNF_CHILD) && !m_iPos) return false;
  if ((flags & MNF_WITHNOEND) && !valueText.empty()) return false;
  if (nameText.empty()) return false;

  NodeRequest request;
  request.nFlags = flags;
  int iPosParent, iPosRef;
  InsertionPlace(flags, request, iPosParent, iPosRef);

  int startTagLength, endTagLength, length;
  std::u16string& markup = request.strMarkup;
  if (valueText.empty()) {
    markup = u"<" + std::u16string(nameText);
    markup += (flags & MNF_WITHNOEND) ? u">" : (flags & MNF_WITHXHTMLSPACE) ? u" />" : u"/>";
    startTagLength = length = static_cast<int>(markup.size());
    endTagLength = 0;
  } else {
    const CString content =
        (flags & MNF_WITHCDATA) ? EncodeCDATA(valueText) : EscapeText(valueText, flags);
    markup = u"<" + std::u16string(nameText) + u">" + content.str() + u"</" +
             std::u16string(nameText) + u">";
    startTagLength = static_cast<int>(nameText.size()) + 2;
    endTagLength = static_cast<int>(nameText.size()) + 3;
    length = static_cast<int>(markup.size());
  }
  // A name that the record's tag-length fields cannot hold would corrupt the index.
  if (startTagLength > XMLElementPos::MAX_START_TAG ||
      static_cast<int>(nameText.size()) + 3 > XMLElementPos::MAX_END_TAG) {
    return false;
  }

  const int iPos = AllocatePosition();
  const int before = static_cast<int>(m_strDoc.size());
  InsertNodeText(iPosParent, iPosRef, request);
  // The growth can exceed the element's own length. Adding <b/> as a child of <a/> turns 4 units
  // into 15, a delta of 11 for a new element of 4.
  const int delta = static_cast<int>(m_strDoc.size()) - before;
  XMLElementPos& rec = Elem(iPos);
  rec.nStart = request.nStart;
  rec.nLength = length;
  rec.nTagLengths = 0;
  rec.SetStartTagLen(startTagLength);
  rec.SetEndTagLen(endTagLength);
  rec.iElemChild = 0;
  rec.nFlags = (flags & MNF_WITHNOEND) ? std::uint32_t{XMLElementPos::EP_UNENDED} : 0u;
  // Linking comes before shifting, because the shift finds later siblings and ancestors through
  // the new record's links. The record's own start is already final and is not moved.
  LinkElement(iPosParent, iPosRef, iPos);
  ShiftFollowingOffsets(iPos, delta, false);

  if (flags & MNF_CHILD) {
    // The current element stays and the new one becomes its current child, so repeated calls add
    // children in the order of the calls.
    SetPositions(m_iPosParent, m_iPos, iPos);
  } else {
    SetPositions(iPosParent, iPos, 0);
  }
  return true;
}

bool CXMLDocument::AddElement(const char16_t* name, int value, int flags) {
  // A number never gives an empty value, so MNF_WITHNOEND makes this overload fail.
  return AddElement(name, IntText(value).c_str(), flags);
}

// Adds a node at the level of the current position, after it or, with MNF_INSERT, before it. Only
// an element gets an index record; other nodes exist in the text alone and are remembered by type
// and range.
bool CXMLDocument::AddNode(int nodeType, const char16_t* text, int flags) {
  if (nodeType != MNT_PROCESSING_INSTRUCTION && nodeType != MNT_COMMENT &&
      nodeType != MNT_DOCUMENT_TYPE) {
    // A line break after text, CDATA or an element would become part of the surrounding character
    // data, so only processing instructions, comments and document types may get one.
    flags |= MNF_WITHNOLINES;
  }
  NodeRequest request;
  if (!BuildNodeText(nodeType, text, request.strMarkup)) return false;
  if (nodeType == MNT_ELEMENT &&
      static_cast<int>(request.strMarkup.size()) > XMLElementPos::MAX_START_TAG) {
    return false;
  }
  request.nFlags = flags & ~(MNF_CHILD | MNF_REPLACE);
  if (m_nNodeType > MNT_ELEMENT) {
    request.nStart = m_nNodeOffset;
    request.nLength = m_nNodeLength;
  }
  const int iPosParent = m_iPosParent;
  int iPosRef = m_iPos;
  const int iPos = nodeType == MNT_ELEMENT ? AllocatePosition() : 0;
  const int before = static_cast<int>(m_strDoc.size());
  InsertNodeText(iPosParent, iPosRef, request);
  const int delta = static_cast<int>(m_strDoc.size()) - before;

  if (iPos) {
    XMLElementPos& rec = Elem(iPos);
    rec.nStart = request.nStart;
    rec.nLength = request.nLength;
    rec.nTagLengths = 0;
    rec.SetStartTagLen(request.nLength);
    rec.iElemChild = 0;
    rec.nFlags = 0;
    LinkElement(iPosParent, iPosRef, iPos);
    AdjustAfterEdit(iPosParent, iPos, delta);
    SetPositions(iPosParent, iPos, 0);
  } else {
    // The index has no record for this node, so the shift starts from the element before it, as
    // InsertNodeText left it in iPosRef.
    AdjustAfterEdit(iPosParent, iPosRef, delta);
    SetPositions(iPosParent, iPosRef, 0);
    m_nNodeType = nodeType;
    m_nNodeOffset = request.nStart;
    m_nNodeLength = request.nLength;
  }
  return true;
}

// ---- Attributes ----

bool CXMLDocument::StartAttributeScan(int iPos, TokenPos& token, bool& element) const {
  // Any valid element can be addressed, not just the current one, but only while the current node
  // is an element. With a processing instruction current, iPos must be the current position.
  element = m_nNodeType == MNT_ELEMENT && IsValidPosition(iPos);
  if (element) {
    token.nNext = Elem(iPos).nStart + 1;
  } else if (m_nNodeType == MNT_PROCESSING_INSTRUCTION && iPos == m_iPos) {
    token.nNext = m_nNodeOffset + 2;
  } else {
    return false;
  }
  return true;
}

void CXMLDocument::AdjustAfterAttributeEdit(int iPos, bool element, int diff) {
  if (element) {
    XMLElementPos& rec = Elem(iPos);
    rec.SetStartTagLen(rec.StartTagLen() + diff);
    rec.nLength += diff;
    // The children lie behind the start tag, so they move too.
    ShiftFollowingOffsets(iPos, diff, false);
  } else {
    // A processing instruction has no record. It lies after the current element, or before the
    // first child when that is 0, so the records behind it shift from there.
    AdjustAfterEdit(m_iPosParent, m_iPos, diff);
    m_nNodeLength += diff;
  }
}

// Replaces an attribute's value or appends a new attribute; a null value is written as an empty
// one. The new text is always in double quotes, with quotes inside the value escaped.
bool CXMLDocument::SetAttribute(int iPos, const char16_t* name, const char16_t* value) {
  if (!name || !*name) return false;
  TokenPos token(m_strDoc, m_nDocFlags);
  bool element = false;
  if (!StartAttributeScan(iPos, token, element)) return false;
  const std::u16string quoted =
      u"\"" + EscapeText(value ? value : u"", MNF_ESCAPEQUOTES).str() + u"\"";
  int at, length;
  std::u16string replacement;
  if (token.FindAttribute(name)) {
    const int nameStart = token.nPreSpaceStart + token.nPreSpaceLength;
    if (token.nTokenFlags & TOKEN_QUOTED) {
      // The token covers the value without its quotes, so the range is widened by one on each
      // side. In b="1" the value has 1 unit and 3 are replaced; setting 22 writes 4, a diff of 1.
      at = token.nL - 1;
      length = token.TokenLength() + 2;
      replacement = quoted;
    } else if (token.nL == nameStart) {
      // An attribute written without value gets one: name="value", not the value alone.
      at = token.nR + 1;
      length = 0;
      replacement = u"=" + quoted;
    } else {
      at = token.nL;
      length = token.TokenLength();
      replacement = quoted;
    }
  } else {
    // After the last attribute (or the name), before the white space and "/>", ">" or "?>".
    at = token.nNext;
    const int tagStart = element ? Elem(iPos).nStart : m_nNodeOffset;
    while (at > tagStart + 1 && (m_strDoc[at - 1] == u' ' || m_strDoc[at - 1] == u'\t' ||
                                 m_strDoc[at - 1] == u'\n' || m_strDoc[at - 1] == u'\r')) {
      --at;
    }
    length = 0;
    replacement = u" " + std::u16string(name) + u"=" + quoted;
  }
  const int diff = static_cast<int>(replacement.size()) - length;
  // Checked before the text is touched, because the record's field could not hold a longer start
  // tag. A processing instruction has no such field and no such limit.
  if (element && Elem(iPos).StartTagLen() + diff > XMLElementPos::MAX_START_TAG) return false;
  ReplaceText(at, length, replacement);
  AdjustAfterAttributeEdit(iPos, element, diff);
  return true;
}

bool CXMLDocument::SetAttribute(int iPos, const char16_t* name, int value) {
  return SetAttribute(iPos, name, IntText(value).c_str());
}

bool CXMLDocument::RemoveAttribute(int iPos, const char16_t* name) {
  if (!name) return false;
  TokenPos token(m_strDoc, m_nDocFlags);
  bool element = false;
  if (!StartAttributeScan(iPos, token, element)) return false;
  if (!token.FindAttribute(name)) return false;
  // The white space before the name goes with the attribute and that after it stays. Removing b
  // from <a b="1" c="2"/> cuts units 2 to 7 and leaves <a c="2"/>.
  const int from = token.nPreSpaceStart;
  const int to = token.nR + 1 + ((token.nTokenFlags & TOKEN_QUOTED) ? 1 : 0);
  const int diff = from - to;
  ReplaceText(from, to - from, {});
  AdjustAfterAttributeEdit(iPos, element, diff);
  return true;
}

// ---- Texts ----

bool CXMLDocument::SetNodeText(int iPos, const char16_t* text, int flags) {
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  if (iPos == m_iPos && m_nNodeType > MNT_ELEMENT) {
    std::u16string markup;
    if (!BuildNodeText(m_nNodeType, text, markup)) return false;
    const int delta = static_cast<int>(markup.size()) - m_nNodeLength;
    ReplaceText(m_nNodeOffset, m_nNodeLength, markup);
    AdjustAfterEdit(m_iPosParent, m_iPos, delta);
    m_nNodeLength = static_cast<int>(markup.size());
    return true;
  }
  // An element with child elements is refused, since replacing its content would leave their
  // records without text.
  if (!IsValidPosition(iPos) || Elem(iPos).iElemChild) return false;

  NodeRequest request;
  request.nFlags = MNF_REPLACE | MNF_WITHNOLINES;
  request.strMarkup =
      ((flags & MNF_WITHCDATA) ? EncodeCDATA(value) : EscapeText(value, flags)).str();
  int iPosRef = 0;
  const int before = static_cast<int>(m_strDoc.size());
  InsertNodeText(iPos, iPosRef, request);
  const int delta = static_cast<int>(m_strDoc.size()) - before;
  XMLElementPos& rec = Elem(iPos);
  // The delta includes an end tag that InsertNodeText may have written: setting x on <a/> gives
  // <a>x</a>, a delta of 4 and a length of 8.
  rec.nLength += delta;
  // A lone end tag could only lie in the content that was just replaced.
  rec.nFlags &= ~XMLElementPos::EP_LONE_END_TAG;
  ShiftFollowingOffsets(iPos, delta, true);
  return true;
}

bool CXMLDocument::SetNodeText(int iPos, int value) {
  return SetNodeText(iPos, IntText(value).c_str(), 0);
}

bool CXMLDocument::FindElementSetText(const char16_t* name, const char16_t* text, int flags) {
  // The position moves to the found element and stays there even if SetNodeText then refuses.
  if (!FindElement(name)) return false;
  return SetNodeText(m_iPos, text, flags);
}

// ---- Removing ----

int CXMLDocument::RemoveElementAt(int iPos) {
  const XMLElementPos& rec = Elem(iPos);
  const int start = rec.nStart;
  int end = rec.End();
  int afterWhite = end;
  // White space up to the next markup goes too, so no blank line is left: removing <a/> from
  // "<a/>\r\n<b/>" cuts 6 units, not 4.
  if (IsWhitespaceToMarkup(end, afterWhite)) end = afterWhite;
  const int iPosParent = rec.iElemParent;
  ReplaceText(start, end - start, {});
  const int prev = UnlinkElement(iPos);
  AdjustAfterEdit(iPosParent, prev, start - end);
  // Saved positions hold record indexes, and those of the freed subtree no longer name an element.
  CompactSavedPositions();
  return prev;
}

bool CXMLDocument::RemoveElement() {
  if (!m_iPos || m_nNodeType != MNT_ELEMENT) return false;
  const int prev = RemoveElementAt(m_iPos);
  SetPositions(m_iPosParent, prev, 0);
  return true;
}

bool CXMLDocument::RemoveChildElement() {
  if (!m_iPosChild) return false;
  const int prev = RemoveElementAt(m_iPosChild);
  SetPositions(m_iPosParent, m_iPos, prev);
  return true;
}

// Removes exactly the node's range, leaving white space around it. The reference parameters
// describe the removed node on entry and the node that becomes current on return.
void CXMLDocument::RemoveNodeAt(int& iPosParent, int& iPos, int& nodeType, int& offset,
                                int& length) {
  int prevElement;
  if (nodeType == MNT_ELEMENT) {
    offset = Elem(iPos).nStart;
    length = Elem(iPos).nLength;
    prevElement = UnlinkElement(iPos);
    CompactSavedPositions();
  } else {
    prevElement = iPos;
  }
  const int removedType = nodeType;
  ReplaceText(offset, length, {});
  AdjustAfterEdit(iPosParent, prevElement, -length);

  // The node before the removed range becomes the current node.
  TokenPos token(std::u16string_view(m_strDoc).substr(0, offset), m_nDocFlags);
  if (prevElement) {
    token.nNext = Elem(prevElement).End();
  } else {
    token.nNext = iPosParent ? Elem(iPosParent).ContentStart() : 0;
  }
  MarkupNode node;
  int lastType = 0, lastOffset = 0, lastLength = 0;
  // Between the previous element and offset there are only nodes without records, so the text must
  // be scanned to find the last one. Removing the comment from "<a/>x<!--c-->" finds the text x at
  // 4, length 1. If nothing is found, the previous element becomes current, or type 0 at the start
  // of the content.
  for (int type; (type = ParseMarkup(token, node)) != -2;) {
    lastType = type == 0 ? MNT_LONE_END_TAG : type == -1 ? MNT_NODE_ERROR : type;
    lastOffset = node.nStart;
    lastLength = node.nLength;
  }
  iPos = prevElement;
  if (lastType) {
    nodeType = lastType;
    offset = lastOffset;
    length = lastLength;
  } else {
    nodeType = prevElement ? MNT_ELEMENT : 0;
    offset = length = 0;
  }
  if (removedType == MNT_LONE_END_TAG) ClearLoneEndTagFlagIfGone(iPosParent);
}

// EP_LONE_END_TAG does not count the stray tags, so after one is removed the parent's own level is
// scanned for another. The flag goes only if the scan reaches the end of the content.
void CXMLDocument::ClearLoneEndTagFlagIfGone(int iPosParent) {
  XMLElementPos& parent = Elem(iPosParent);
  if (!(parent.nFlags & XMLElementPos::EP_LONE_END_TAG)) return;
  const int contentEnd = iPosParent ? parent.ContentEnd() : static_cast<int>(m_strDoc.size());
  TokenPos token(std::u16string_view(m_strDoc).substr(0, contentEnd), m_nDocFlags);
  token.nNext = iPosParent ? parent.ContentStart() : 0;
  int iPosNext = parent.iElemChild;
  MarkupNode node;
  for (int type; (type = ParseMarkup(token, node)) != -2;) {
    if (type == 0 || type == -1) return;  // still there
    if (type == MNT_ELEMENT && iPosNext) {
      // Child records are stepped through in line with the start tags found, which lets the scan
      // jump over each child's content.
      token.nNext = Elem(iPosNext).End();  // its content is not this level's
      iPosNext = Elem(iPosNext).iElemNext;
    }
  }
  parent.nFlags &= ~XMLElementPos::EP_LONE_END_TAG;
}

bool CXMLDocument::RemoveNode() {
  if (m_nNodeType <= MNT_ELEMENT && !m_iPos) return false;
  int iPosParent = m_iPosParent;
  int iPos = m_iPos;
  // Type 0 with a current element is treated as that element.
  int nodeType = m_nNodeType > MNT_ELEMENT ? m_nNodeType : MNT_ELEMENT;
  int offset = m_nNodeOffset;
  int length = m_nNodeLength;
  RemoveNodeAt(iPosParent, iPos, nodeType, offset, length);
  SetPositions(iPosParent, iPos, 0);
  if (nodeType > MNT_ELEMENT) {
    m_nNodeType = nodeType;
    m_nNodeOffset = offset;
    m_nNodeLength = length;
  }
  return true;
}

// ---- Parsed markup ----

bool CXMLDocument::AddSubDocument(const char16_t* markup, int flags) {
  if ((flags & MNF_CHILD) && !m_iPos) return false;
  const std::u16string_view text = markup ? std::u16string_view(markup) : std::u16string_view();
  NodeRequest request;
  request.nFlags = flags & ~MNF_REPLACE;
  int iPosParent, iPosRef;
  InsertionPlace(flags, request, iPosParent, iPosRef);

  // The markup is parsed alone under a temporary record, then moved into place.
  const int iPosTemp = AllocatePosition();
  {
    XMLElementPos& temp = Elem(iPosTemp);
    temp = XMLElementPos{};
    temp.nLength = static_cast<int>(text.size());
  }
  TokenPos token(text, m_nDocFlags);
  const int iPosFirst = ParseElement(iPosTemp, token);
  const bool ok = iPosFirst && !(Elem(iPosTemp).nFlags & XMLElementPos::EP_PARSE_ERROR);
  int base = 0;
  if (ok) {
    const int last = Elem(iPosFirst).iElemPrev;
    base = Elem(iPosFirst).nStart;
    // Only the stretch from the first top-level element to the end of the last is taken, so a
    // declaration or comment outside it is dropped.
    request.strMarkup = std::u16string(text.substr(base, Elem(last).End() - base));
  } else {
    request.strMarkup = std::u16string(text);
    request.nFlags |= MNF_WITHNOLINES;
  }
  const int before = static_cast<int>(m_strDoc.size());
  InsertNodeText(iPosParent, iPosRef, request);
  const int delta = static_cast<int>(m_strDoc.size()) - before;

  // The offsets still count from the start of the markup. If its first element stood at 21 and was
  // inserted at 100, all records move by 79.
  ShiftSubtree(iPosTemp, request.nStart - base);
  int iPosLast = iPosRef;
  for (int c = Elem(iPosTemp).iElemChild; c;) {
    // Read first, because LinkElement overwrites iElemNext. Each element takes its subtree along,
    // as its children refer to it by an unchanged index.
    const int next = Elem(c).iElemNext;
    LinkElement(iPosParent, iPosLast, c);
    iPosLast = c;
    c = next;
  }
  if (Elem(iPosTemp).nFlags & XMLElementPos::EP_LONE_END_TAG) {
    Elem(iPosParent).nFlags |= XMLElementPos::EP_LONE_END_TAG;
  }
  // The children now belong to iPosParent, so the temporary record lets go of them before it is
  // freed.
  Elem(iPosTemp).iElemChild = 0;
  FreePosition(iPosTemp);

  // The shift starts after the inserted elements: their own offsets are already in place.
  AdjustAfterEdit(iPosParent, iPosLast, delta);
  // The first of the added elements becomes current, not the last. Without any element the
  // position stays as it was.
  if (iPosFirst) {
    if (flags & MNF_CHILD) {
      SetPositions(m_iPosParent, m_iPos, iPosFirst);
    } else {
      SetPositions(iPosParent, iPosFirst, 0);
    }
  }
  return ok;
}
