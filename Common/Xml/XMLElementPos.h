// XMLElementPos: the position record of one element in CXMLDocument's index. Thirty-two bytes, no
// pointers: links are record indexes, 0 meaning none (record 0 is the document itself).
#pragma once

#include <cstdint>

struct XMLElementPos {
  enum : std::uint32_t {
    EP_FREE = 0x20000,           // on the free list, chained through iElemNext
    EP_FIRST = 0x80000,          // first child of its parent
    EP_UNENDED = 0x100000,       // no end tag
    EP_LONE_END_TAG = 0x200000,  // an end tag that closes nothing stands in the content
    EP_PARSE_ERROR = 0x800000,   // on the record at which a parse started, when it found an error
  };
  // The tag lengths share one word: the start tag in the low 22 bits, the end tag in the top 10.
  static constexpr int MAX_START_TAG = 0x3FFFFF;
  static constexpr int MAX_END_TAG = 0x3FF;
  static constexpr int SEGMENT_BITS = 16;
  static constexpr int SEGMENT_SIZE = 1 << SEGMENT_BITS;
  static constexpr int SEGMENT_MASK = SEGMENT_SIZE - 1;

  std::int32_t nStart;
  std::int32_t nLength;
  std::uint32_t nTagLengths;
  std::uint32_t nFlags;
  std::int32_t iElemParent;
  std::int32_t iElemChild;
  std::int32_t iElemNext;
  std::int32_t iElemPrev;  // for the first child: the last child

  int StartTagLen() const { return static_cast<int>(nTagLengths & MAX_START_TAG); }
  int EndTagLen() const { return static_cast<int>(nTagLengths >> 22); }
  void SetStartTagLen(int n) {
    nTagLengths =
        (nTagLengths & ~static_cast<std::uint32_t>(MAX_START_TAG)) | static_cast<std::uint32_t>(n);
  }
  void SetEndTagLen(int n) {
    nTagLengths = (nTagLengths & MAX_START_TAG) | (static_cast<std::uint32_t>(n) << 22);
  }
  int ContentStart() const { return nStart + StartTagLen(); }
  int ContentEnd() const { return nStart + nLength - EndTagLen(); }
  int End() const { return nStart + nLength; }
  // An empty tag ("/>") or a start tag without end tag: no content at all.
  bool IsEmptyElement() const { return nLength == StartTagLen(); }
  bool IsFirst() const { return (nFlags & EP_FIRST) != 0; }
};

static_assert(sizeof(XMLElementPos) == 32);
