// CXMLDocument: reading names, attributes, texts and markup. Values are cut out of the document
// text only when asked for.
#include "Common/Xml/CXMLDocument.h"

// Reads the current node, or an element given by position, as names, values and markup cut from
// m_strDoc by offset. Elements are located through their index records, while comments, texts and
// the like have only m_nNodeOffset and m_nNodeLength, so m_nNodeType decides which source applies.
// Names and attributes are read with a local TokenPos set just behind the opening characters.
// Texts and attribute values pass through UnescapeText, but inner and outer markup come back raw.
// Failures give an empty string or false; GetElementText is the one method here that moves the
// current position.
CString CXMLDocument::GetTagName(int iPos) const {
  if (!IsValidPosition(iPos)) return {};
  int start = 0, length = 0;
  TagNameRange(iPos, start, length);
  return CString(m_strDoc.data() + start, length);
}

CString CXMLDocument::GetNodeName() const {
  if (m_nNodeType <= MNT_ELEMENT) return GetTagName(m_iPos);
  switch (m_nNodeType) {
    case MNT_TEXT:
    case MNT_WHITESPACE:
      return u"#text";
    case MNT_CDATA_SECTION:
      return u"#cdata-section";
    case MNT_COMMENT:
      return u"#comment";
    default:
      break;
  }
  TokenPos token(m_strDoc, m_nDocFlags);
  if (m_nNodeType == MNT_PROCESSING_INSTRUCTION || m_nNodeType == MNT_LONE_END_TAG) {
    token.nNext = m_nNodeOffset + 2;
  } else if (m_nNodeType == MNT_DOCUMENT_TYPE) {
    // Skipping "<!" leaves the tokenizer at DOCTYPE, so it takes two tokens to reach the name.
    token.nNext = m_nNodeOffset + 2;
    token.NextToken();  // the keyword
  } else {
    return {};
  }
  token.NextToken();
  return token.GetTokenText();
}

// Sets end to the first character that is not whitespace even when the answer is false; the end of
// the document counts like markup.
bool CXMLDocument::IsWhitespaceToMarkup(int offset, int& end) const {
  end = offset;
  SkipWhitespace(m_strDoc, end);
  return end >= static_cast<int>(m_strDoc.size()) || m_strDoc[end] == u'<';
}

CString CXMLDocument::GetAttribute(int iPos, const char16_t* name) const {
  if (!name) return {};
  TokenPos token(m_strDoc, m_nDocFlags);
  // A record position can belong to any element, such as the child in GetChildAttribute, but a
  // processing instruction has no record and is reachable only as the current node. An empty
  // result does not tell a missing attribute from an empty one; GetAttributeRange does.
  if (m_nNodeType == MNT_ELEMENT && IsValidPosition(iPos)) {
    token.nNext = Elem(iPos).nStart + 1;
  } else if (m_nNodeType == MNT_PROCESSING_INSTRUCTION && iPos == m_iPos) {
    token.nNext = m_nNodeOffset + 2;
  } else {
    return {};
  }
  if (!token.FindAttribute(name)) return {};
  return UnescapeText(m_strDoc.data() + token.nL, token.TokenLength());
}

CString CXMLDocument::GetChildAttribute(const char16_t* name) const {
  if (!m_iPosChild) return {};
  return GetAttribute(m_iPosChild, name);
}

CString CXMLDocument::GetAttributeName(int index) const {
  TokenPos token(m_strDoc, m_nDocFlags);
  if (m_nNodeType == MNT_ELEMENT && IsValidPosition(m_iPos)) {
    token.nNext = Elem(m_iPos).nStart + 1;
  } else if (m_nNodeType == MNT_PROCESSING_INSTRUCTION) {
    token.nNext = m_nNodeOffset + 2;
  } else {
    return {};
  }
  // With a null name, FindAttribute goes by index instead of comparing names.
  if (!token.FindAttribute(nullptr, index)) return {};
  return token.GetTokenText();
}

bool CXMLDocument::GetAttributeRange(const char16_t* name, int& attrStart, int& attrLength,
                                     int& valueStart, int& valueLength) const {
  if (!name || !IsValidPosition(m_iPos) || m_nNodeType != MNT_ELEMENT) return false;
  TokenPos token(m_strDoc, m_nDocFlags);
  if (!FindAttributeAt(m_iPos, name, token)) return false;
  attrStart = token.nPreSpaceStart + token.nPreSpaceLength;
  // nR is the last character of the value, so one is added for an exclusive end and one more for a
  // closing quote. For a="xy" at offset 10, nL is 13 and nR is 14, which gives end 16 and
  // attrLength 6.
  const int end = token.nR + 1 + ((token.nTokenFlags & TOKEN_QUOTED) ? 1 : 0);
  attrLength = end - attrStart;
  valueStart = token.nL;
  valueLength = token.TokenLength();
  return true;
}

CString CXMLDocument::GetNodeText(int iPos) const {
  // A current node that is not an element must be handled first, because the record code below
  // knows only elements.
  if (iPos == m_iPos && m_nNodeType > MNT_ELEMENT) {
    const char16_t* node = m_strDoc.data() + m_nNodeOffset;
    const int length = m_nNodeLength;
    switch (m_nNodeType) {
      case MNT_COMMENT:
        // The 7 covers both "<!--" and "-->"; the other cases likewise take off opening and
        // closing marks together.
        return CString(node + 4, length - 7);
      case MNT_PROCESSING_INSTRUCTION:
        return CString(node + 2, length - 4);
      case MNT_CDATA_SECTION:
        return CString(node + 9, length - 12);
      case MNT_TEXT:
      case MNT_WHITESPACE:
        return UnescapeText(node, length);
      case MNT_LONE_END_TAG: {
        TokenPos token(m_strDoc, m_nDocFlags);
        token.nNext = m_nNodeOffset + 2;
        token.NextToken();
        return token.GetTokenText();
      }
      default:
        return CString(node, length);
    }
  }
  if (!IsValidPosition(iPos)) return {};
  const XMLElementPos& rec = Elem(iPos);
  // An element with child elements yields an empty string, not the joined text of its children.
  // Below this line a "<" can therefore come only from nodes such as comments or CDATA.
  if (rec.iElemChild || rec.IsEmptyElement()) return {};
  const int contentStart = rec.ContentStart();
  const int contentEnd = rec.ContentEnd();
  const std::u16string_view content(m_strDoc.data() + contentStart, contentEnd - contentStart);
  if (content.find(u'<') == std::u16string_view::npos) {
    return UnescapeText(content.data(), static_cast<int>(content.size()));
  }
  // Mixed content: text and CDATA joined in order; comments and other nodes left out.
  CString text;
  // The view is cut at contentEnd so that parsing stops before the end tag. It still starts at
  // offset 0, which keeps node.nStart valid as an offset into m_strDoc.
  TokenPos token(std::u16string_view(m_strDoc).substr(0, contentEnd), m_nDocFlags);
  token.nNext = contentStart;
  MarkupNode node;
  for (;;) {
    const int type = ParseMarkup(token, node);
    if (type == -2) break;
    const char16_t* p = m_strDoc.data() + node.nStart;
    if (type == MNT_TEXT || type == MNT_WHITESPACE) {
      text += UnescapeText(p, node.nLength);
    } else if (type == MNT_CDATA_SECTION) {
      // CDATA is copied without unescaping: content a&lt;<!--x--><![CDATA[&lt;]]> gives a<&lt; as
      // text.
      text += CString(p + 9, node.nLength - 12);
    }
  }
  return text;
}

CString CXMLDocument::GetElementText(const char16_t* name) {
  // FindElement leaves the found element as the current one, and its text is then read from
  // m_iPos.
  if (!FindElement(name)) return {};
  return GetNodeText(m_iPos);
}

CString CXMLDocument::GetInnerMarkup(int iPos) const {
  if (!IsValidPosition(iPos)) return {};
  const XMLElementPos& rec = Elem(iPos);
  if (rec.IsEmptyElement()) return {};
  return CString(m_strDoc.data() + rec.ContentStart(), rec.ContentEnd() - rec.ContentStart());
}

CString CXMLDocument::GetOuterMarkup(int iPos) const {
  if (!IsValidPosition(iPos)) return {};
  const XMLElementPos& rec = Elem(iPos);
  int end = rec.End();
  int afterWhite = end;
  // Trailing whitespace belongs to the element only if markup or the document's end follows. In
  // "<a/> <b/>" the result for a includes the space; in "<a/> text" it does not.
  if (IsWhitespaceToMarkup(end, afterWhite)) end = afterWhite;
  return CString(m_strDoc.data() + rec.nStart, end - rec.nStart);
}

bool CXMLDocument::GetNodeRange(int& start, int& length, int& contentStart,
                                int& contentLength) const {
  if (m_nNodeType > MNT_ELEMENT) {
    start = m_nNodeOffset;
    length = m_nNodeLength;
    // in is the length of the opening mark and shorter the length of both marks. Types without a
    // case keep zeros, so their content is the whole node.
    int in = 0, shorter = 0;
    switch (m_nNodeType) {
      case MNT_COMMENT:
        in = 4;
        shorter = 7;
        break;
      case MNT_PROCESSING_INSTRUCTION:
        in = 2;
        shorter = 4;
        break;
      case MNT_CDATA_SECTION:
        in = 9;
        shorter = 12;
        break;
      case MNT_LONE_END_TAG:
        in = 2;
        shorter = 3;
        break;
      default:
        break;
    }
    contentStart = start + in;
    contentLength = length - shorter;
    return true;
  }
  if (!IsValidPosition(m_iPos)) return false;
  const XMLElementPos& rec = Elem(m_iPos);
  start = rec.nStart;
  length = rec.nLength;
  if (rec.IsEmptyElement()) {
    // For an element without content the content offset is the element's own start, not the place
    // behind its tag. Callers must not take it as an insertion point inside the element.
    contentStart = rec.nStart;
    contentLength = 0;
  } else {
    contentStart = rec.ContentStart();
    contentLength = rec.ContentEnd() - contentStart;
  }
  return true;
}
