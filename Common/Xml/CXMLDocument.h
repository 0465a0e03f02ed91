// CXMLDocument: the system's own XML document. One object holds a whole document as one UTF-16
// text and, beside it, an index of its elements (one XMLElementPos record per element). Nothing is
// turned into a tree of objects: navigation walks the index, values are cut out of the text when
// asked for, and editing changes the text in place while every record's offsets follow the edit.
//
// Offsets and lengths are counted in UTF-16 code units. Parsing never recurses and never stops at
// the first error: a faulty document still yields an index of every element that could be placed,
// the first message stays in GetResult() and IsWellFormed() is false.
//
// Not thread-safe: an object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Xml/XMLElementPos.h"
#include "Platform/Win32/CString.h"

class CXMLDocument {
 public:
  // Document flags.
  enum : unsigned {
    MDF_UTF16LEFILE = 1,   // read from, and written as, UTF-16LE with byte-order mark
    MDF_UTF8PREAMBLE = 4,  // read from, and written as, UTF-8 with byte-order mark
    MDF_IGNORECASE = 8,    // element and attribute names compare without regard to case
  };

  // Node types: bit values, so that one mask selects several.
  enum : int {
    MNT_ELEMENT = 1,
    MNT_TEXT = 2,
    MNT_WHITESPACE = 4,
    MNT_CDATA_SECTION = 8,
    MNT_PROCESSING_INSTRUCTION = 16,
    MNT_COMMENT = 32,
    MNT_DOCUMENT_TYPE = 64,
    MNT_LONE_END_TAG = 128,
    MNT_NODE_ERROR = 0x8000,
  };

  // Element flags of AddElement, AddNode, SetNodeText and AddSubDocument (also EscapeText).
  enum : int {
    MNF_WITHCDATA = 1,         // the value is written as a CDATA section
    MNF_WITHNOLINES = 2,       // no line break after the new markup, no white space skipped
    MNF_WITHXHTMLSPACE = 4,    // an element without value ends with " />"
    MNF_WITHREFS = 8,          // entity references already in the value are kept
    MNF_WITHNOEND = 16,        // a lone start tag, without end tag
    MNF_ESCAPEQUOTES = 0x100,  // apostrophes and double quotes are escaped too
    MNF_REPLACE = 0x1000,      // (internal) the parent's whole content is replaced
    MNF_INSERT = 0x2000,       // before the current element instead of after it
    MNF_CHILD = 0x4000,        // as a child of the current element
  };

  // What the scanner returns for one construct.
  struct MarkupNode {
    int nNodeType = 0;
    int nStart = 0;
    int nLength = 0;
    unsigned nNodeFlags = 0;  // MNODE_EMPTY_TAG
    // The element name of a start tag or the target of a processing instruction, as a range of
    // the scanned text (kept as a range so that scanning allocates nothing per element).
    int nNameStart = 0;
    int nNameLength = 0;
    CString strName;  // the message of a faulty construct
  };
  static constexpr unsigned MNODE_EMPTY_TAG = 0x10000;

  // The scanner over a text: tokens of tags and attribute lists.
  struct TokenPos {
    TokenPos(std::u16string_view text, unsigned flags);

    // Skips white space from nNext and takes the token that follows; false at the end.
    bool NextToken();
    // True when the token equals the start of |name| and |name| ends there or continues with one
    // of blank, "=", "/", "[", "]".
    bool MatchName(const char16_t* name) const;
    std::u16string GetTokenText() const;
    int TokenLength() const { return nR - nL + 1; }
    // Scans a start tag's attributes from nNext (just after "<" or "<?"). With a name: the token
    // becomes its value (its own name when it has none); with null: the index-th attribute name.
    bool FindAttribute(const char16_t* name, int index = 0);

    int nL = 0;
    int nR = -1;
    int nNext = 0;
    std::u16string_view text;
    unsigned nTokenFlags = 0;  // the document flags, plus TOKEN_QUOTED
    int nPreSpaceStart = 0;
    int nPreSpaceLength = 0;
  };
  static constexpr unsigned TOKEN_QUOTED = 0x8000;

  CXMLDocument();
  explicit CXMLDocument(const char16_t* text);
  CXMLDocument(const CXMLDocument& other);
  CXMLDocument& operator=(const CXMLDocument& other);
  ~CXMLDocument();

  // ---- Whole document (CXMLDocument.cpp) ----

  // Replaces the text (null = empty) and parses it; false when it is not well formed.
  bool SetDocument(const char16_t* text);
  bool SetDocument(std::u16string_view text);
  // Reads and parses a file. When the file cannot be read, false with the C library's message in
  // GetResult(), and the document keeps its text and index.
  bool LoadFile(const char16_t* path);
  // Writes the text in the encoding it was read in (UTF-8 without mark for a built document).
  bool SaveFile(const char16_t* path);
  // Rebuilds the index from the text; returns IsWellFormed().
  bool ParseDocument();
  // No parse error, a root element, and nothing beside it.
  bool IsWellFormed();

  const std::u16string& GetDoc() const { return m_strDoc; }
  const CString& GetResult() const { return m_strResult; }
  unsigned GetDocFlags() const { return m_nDocFlags; }
  void SetDocFlags(unsigned flags) { m_nDocFlags = flags; }

  // Value of the "encoding" attribute of the XML declaration, or empty.
  static CString GetDeclaredEncoding(std::u16string_view text);

  // ---- Files and UTF-8 (CXMLDocumentFile.cpp) ----

  // Reads a file (UTF-16LE with mark, UTF-8 with or without mark) into |text|, up to its first
  // zero unit or byte.
  static bool ReadTextFile(const char16_t* path, std::u16string& text, CString* result = nullptr,
                           unsigned* flags = nullptr);
  // Writes |text| through a temporary file beside |path| that replaces the target only once it is
  // completely written and closed: a failed write leaves the old file as it was, and is reported.
  static bool WriteTextFile(const char16_t* path, std::u16string_view text,
                            CString* result = nullptr, unsigned* flags = nullptr);
  // UTF-16 to UTF-8; a unit that is no character of its own (a surrogate not in a pair) or that
  // would end the text when read (zero) is written as "?". With |out| null only counts. With |out|, stops before a code point that does
  // not fit in |room| and adds a zero byte (not counted) when room is left. Returns the bytes.
  static int EncodeUTF8(char* out, std::u16string_view text, int room);
  // UTF-8 to UTF-16. The lead byte's bits give the sequence's length; an invalid sequence (a lead
  // of five or more bytes, a following byte without its high bit, a value above U+10FFFF)
  // becomes "?", and a byte that broke a sequence is read again. A zero byte, or a sequence cut
  // off by the end of the bytes (it is dropped), ends the text. With |out| null returns the number
  // of units; else writes them (|out| must hold the counted units, no terminator is added) and
  // returns the number of bytes consumed.
  static int DecodeUTF8(char16_t* out, const char* bytes, int count);

  // ---- Index (CXMLDocument.cpp) ----

  bool ReservePositions(int n);
  int AllocatePosition();
  int FreePosition(int iPos);
  int FreeSubtree(int iPos);
  void ClearPositions();
  int GetSegmentCount() const { return m_nCapacity ? ((m_nCapacity - 1) >> 16) + 1 : 0; }
  int GetUsedCount() const { return m_nUsed; }
  // The record of an index handed out; callers check IsValidPosition first.
  const XMLElementPos& GetRecord(int iPos) const { return Elem(iPos); }
  bool IsValidPosition(int iPos) const;

  // ---- Scanner and parser (CXMLDocumentParser.cpp) ----

  static bool SkipWhitespace(std::u16string_view text, int& offset);
  static int ParseMarkup(TokenPos& token, MarkupNode& node);
  int ParseElement(int iPosParent, TokenPos& token);

  // ---- Navigation (CXMLDocumentNavigation.cpp) ----

  bool FindElement(const char16_t* name = nullptr);
  bool FindChildElement(const char16_t* name = nullptr);
  bool FindPrevElement(const char16_t* name = nullptr);
  bool FindPrevChildElement(const char16_t* name = nullptr);
  bool EnterElement();
  bool LeaveElement();
  void ResetPositions();
  void SetPositions(int iPosParent, int iPos, int iPosChild);
  int FindNode(int nodeTypeMask = 0);
  bool SavePosition(const char16_t* name);
  bool RestorePosition(const char16_t* name);
  CString GetElementPath(int iPos) const;

  int GetParentPos() const { return m_iPosParent; }
  int GetCurrentPos() const { return m_iPos; }
  int GetChildPos() const { return m_iPosChild; }
  int GetNodeType() const { return m_nNodeType; }

  // ---- Reading (CXMLDocumentReading.cpp) ----

  CString GetTagName(int iPos) const;
  CString GetTagName() const { return GetTagName(m_iPos); }
  CString GetChildTagName() const { return GetTagName(m_iPosChild); }
  CString GetNodeName() const;
  CString GetAttribute(int iPos, const char16_t* name) const;
  CString GetAttribute(const char16_t* name) const { return GetAttribute(m_iPos, name); }
  CString GetChildAttribute(const char16_t* name) const;
  CString GetAttributeName(int index) const;
  bool GetAttributeRange(const char16_t* name, int& attrStart, int& attrLength, int& valueStart,
                         int& valueLength) const;
  CString GetNodeText(int iPos) const;
  CString GetNodeText() const { return GetNodeText(m_iPos); }
  CString GetChildNodeText() const { return GetNodeText(m_iPosChild); }
  CString GetElementText(const char16_t* name);
  CString GetInnerMarkup(int iPos) const;
  CString GetOuterMarkup(int iPos) const;
  bool GetNodeRange(int& start, int& length, int& contentStart, int& contentLength) const;

  // ---- Editing (CXMLDocumentEditing.cpp) ----

  bool AddElement(const char16_t* name, const char16_t* value = nullptr, int flags = 0);
  bool AddElement(const char16_t* name, int value, int flags = 0);
  bool AddChildElement(const char16_t* name, const char16_t* value = nullptr, int flags = 0) {
    return AddElement(name, value, flags | MNF_CHILD);
  }
  bool AddNode(int nodeType, const char16_t* text, int flags = 0);
  bool SetAttribute(int iPos, const char16_t* name, const char16_t* value);
  bool SetAttribute(int iPos, const char16_t* name, int value);
  bool SetAttribute(const char16_t* name, const char16_t* value) {
    return SetAttribute(m_iPos, name, value);
  }
  bool SetAttribute(const char16_t* name, int value) { return SetAttribute(m_iPos, name, value); }
  bool RemoveAttribute(int iPos, const char16_t* name);
  bool SetNodeText(int iPos, const char16_t* text, int flags = 0);
  bool SetNodeText(int iPos, int value);
  bool FindElementSetText(const char16_t* name, const char16_t* text, int flags = 0);
  bool RemoveElement();
  bool RemoveChildElement();
  bool RemoveNode();
  bool AddSubDocument(const char16_t* markup, int flags = 0);

  // ---- Static text functions (CXMLDocumentText.cpp) ----

  static CString EscapeText(std::u16string_view text, int flags = 0);
  static CString UnescapeText(const char16_t* text, int length = -1);
  static CString EncodeBase64(const unsigned char* bytes, int count);
  // Bytes written; with room 0 the room needed. 0 when the bytes do not fit in |room| or the text
  // holds a character other than the alphabet, "=", CR and LF.
  static int DecodeBase64(const char16_t* base64, unsigned char* buffer, int room);
  static CString EncodeCDATA(std::u16string_view text);

 private:
  struct SavedPosition {
    CString strName;
    int iPos = 0;
    unsigned nSavedPosFlags = 0;
  };
  enum : unsigned {
    SPM_MAIN = 1,
    SPM_CHILD = 2,
    SPM_USED = 4,
    SPM_LAST = 8,
  };
  struct SavedPositionBucket {
    std::unique_ptr<SavedPosition[]> pEntries;
    int nSlots = 0;
  };
  static constexpr int SPM_BUCKETS = 7;
  using SavedPositionMaps = std::unique_ptr<SavedPositionBucket[]>;

  // An insertion request of the editing operations.
  struct NodeRequest {
    int nStart = 0;
    int nLength = 0;
    int nFlags = 0;
    std::u16string strMarkup;
  };

  class MarkupNodeStack;

  XMLElementPos& Elem(int iPos) const {
    return m_pSegs[iPos >> XMLElementPos::SEGMENT_BITS][iPos & XMLElementPos::SEGMENT_MASK];
  }
  void FreePositionSegments();
  void FreeSavedPositionMaps();
  static int HashPositionName(const char16_t* name);
  void CompactSavedPositions();

  // Parser helpers.
  void CloseWithoutEndTag(int iPos, int iPosStart);
  // Closes without end tag every open element of |stack| above its entry |keep| (-1: all).
  void CloseOpenElementsAbove(MarkupNodeStack& stack, int keep, int iPosStart);
  void LinkAsLastChild(int iPosParent, int iPos);
  void SetParseMessage(const CString& message);

  // Navigation helpers.
  int FindElementForward(int iPosParent, int iPos, const char16_t* path) const;
  int FindElementBackward(int iPosParent, int iPos, const char16_t* name) const;
  int NextInDocumentOrder(int iPos) const;
  bool TagNameMatches(int iPos, const char16_t* step, int stepLength) const;
  bool StepBracketMatches(int iPos, const char16_t* bracket) const;
  // The element's name range: from just after its "<".
  void TagNameRange(int iPos, int& start, int& length) const;
  bool FindAttributeAt(int iPos, const char16_t* name, TokenPos& token, int index = 0) const;
  bool IsWhitespaceToMarkup(int offset, int& end) const;

  // Editing helpers.
  void ReplaceText(int offset, int length, std::u16string_view text);
  void ShiftFollowingOffsets(int iPos, int delta, bool bAfterPos);
  void ShiftSubtree(int iPos, int delta);
  void AdjustAfterEdit(int iPosParent, int iPos, int delta);
  // Points |token| at the attributes of the element at |iPos| (|element| true) or of the current
  // processing instruction; false when |iPos| is neither.
  bool StartAttributeScan(int iPos, TokenPos& token, bool& element) const;
  // Takes |diff| characters added to (or, negative, removed from) that start tag into the
  // positions.
  void AdjustAfterAttributeEdit(int iPos, bool element, int diff);
  void LinkElement(int iPosParent, int iPosRef, int iPos);
  int UnlinkElement(int iPos);
  int InsertNodeText(int iPosParent, int& iPosRef, NodeRequest& request);
  // Where a new node goes: under the current element (MNF_CHILD, after the current child) or
  // after the current position; after a current non-element node, |request| gets its range.
  void InsertionPlace(int flags, NodeRequest& request, int& iPosParent, int& iPosRef) const;
  static bool BuildNodeText(int nodeType, const char16_t* text, std::u16string& markup);
  int RemoveElementAt(int iPos);
  void RemoveNodeAt(int& iPosParent, int& iPos, int& nodeType, int& offset, int& length);
  void ClearLoneEndTagFlagIfGone(int iPosParent);

  std::u16string m_strDoc;
  CString m_strResult;
  int m_iPosParent = 0;
  int m_iPos = 0;
  int m_iPosChild = 0;
  int m_nUsed = 0;
  int m_iPosFree = 0;
  int m_nNodeType = 0;
  int m_nNodeOffset = 0;
  int m_nNodeLength = 0;
  unsigned m_nDocFlags = 0;
  SavedPositionMaps m_pSavedPosMaps;
  std::unique_ptr<std::unique_ptr<XMLElementPos[]>[]> m_pSegs;
  int m_nCapacity = 0;
  int m_nSegs = 0;
};
