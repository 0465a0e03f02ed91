// CXMLDocument: construction, copying, the element index and the parse of a whole document.
#include "Common/Xml/CXMLDocument.h"

#include <algorithm>
#include <cstring>

// Parses an empty text so that record 0, which IsWellFormed reads, exists from the start.
CXMLDocument::CXMLDocument() { SetDocument(nullptr); }

CXMLDocument::CXMLDocument(const char16_t* text) { SetDocument(text); }

CXMLDocument::CXMLDocument(const CXMLDocument& other) { *this = other; }

CXMLDocument::~CXMLDocument() {
  FreePositionSegments();
  FreeSavedPositionMaps();
}

CXMLDocument& CXMLDocument::operator=(const CXMLDocument& other) {
  if (this == &other) return *this;
  m_strDoc = other.m_strDoc;
  m_strResult = other.m_strResult;
  m_iPosParent = other.m_iPosParent;
  m_iPos = other.m_iPos;
  m_iPosChild = other.m_iPosChild;
  m_nUsed = other.m_nUsed;
  m_iPosFree = other.m_iPosFree;
  m_nNodeType = other.m_nNodeType;
  m_nNodeOffset = other.m_nNodeOffset;
  m_nNodeLength = other.m_nNodeLength;
  m_nDocFlags = other.m_nDocFlags;

  // A fresh index just big enough for the records handed out, copied segment by segment.
  ClearPositions();
  // Records link to each other by index, not by pointer, so a plain copy of the first m_nUsed
  // keeps the tree and the free list intact.
  const int capacity = std::max(m_nUsed, 8);
  const int segments = ((capacity - 1) >> XMLElementPos::SEGMENT_BITS) + 1;
  m_pSegs = std::make_unique<std::unique_ptr<XMLElementPos[]>[]>(segments);
  m_nSegs = segments;
  for (int s = 0; s < segments; ++s) {
    const int size = (s + 1 < segments) ? XMLElementPos::SEGMENT_SIZE
                                        : capacity - s * XMLElementPos::SEGMENT_SIZE;
    m_pSegs[s] = std::make_unique_for_overwrite<XMLElementPos[]>(size);
    // With 3 records in use the capacity is 8, but only 3 are copied; the rest stay uninitialised
    // until they are handed out.
    const int copy = std::clamp(m_nUsed - s * XMLElementPos::SEGMENT_SIZE, 0, size);
    if (copy > 0) {
      std::memcpy(m_pSegs[s].get(), other.m_pSegs[s].get(), copy * sizeof(XMLElementPos));
    }
  }
  m_nCapacity = capacity;

  // Saved positions: each bucket cut to its entries in use.
  FreeSavedPositionMaps();
  if (other.m_pSavedPosMaps) {
    m_pSavedPosMaps = std::make_unique<SavedPositionBucket[]>(SPM_BUCKETS);
    for (int b = 0; b < SPM_BUCKETS; ++b) {
      const SavedPositionBucket& from = other.m_pSavedPosMaps[b];
      int used = 0;
      while (used < from.nSlots && (from.pEntries[used].nSavedPosFlags & SPM_USED)) ++used;
      if (!used) continue;
      SavedPositionBucket& to = m_pSavedPosMaps[b];
      to.pEntries = std::make_unique<SavedPosition[]>(used);
      to.nSlots = used;
      for (int i = 0; i < used; ++i) {
        to.pEntries[i] = from.pEntries[i];
        // SPM_LAST marks the end of a bucket. The cut moves that end, so the flag is cleared here
        // and set again on the new last entry.
        to.pEntries[i].nSavedPosFlags &= ~SPM_LAST;
      }
      to.pEntries[used - 1].nSavedPosFlags |= SPM_LAST;
    }
  }
  return *this;
}

bool CXMLDocument::SetDocument(const char16_t* text) {
  return SetDocument(text ? std::u16string_view(text) : std::u16string_view());
}

bool CXMLDocument::SetDocument(std::u16string_view text) {
  m_strDoc.assign(text);
  // Cleared first because ParseDocument puts whatever result it finds in front of its own.
  m_strResult.Empty();
  return ParseDocument();
}

// Reads into locals, so a failed read changes only m_strResult and leaves the old text, index and
// flags in use. After a good read the reader's message is carried into the parse.
bool CXMLDocument::LoadFile(const char16_t* path) {
  std::u16string text;
  CString result;
  unsigned flags = m_nDocFlags;
  if (!ReadTextFile(path, text, &result, &flags)) {
    m_strResult = result;
    return false;
  }
  m_strDoc = std::move(text);
  m_strResult = result;
  m_nDocFlags = flags;
  return ParseDocument();
}

bool CXMLDocument::SaveFile(const char16_t* path) {
  return WriteTextFile(path, m_strDoc, &m_strResult, &m_nDocFlags);
}

// Record 0 stands for the document: it must carry no parse error and have exactly one top-level
// element.
bool CXMLDocument::IsWellFormed() {
  const XMLElementPos& doc = Elem(0);
  return !(doc.nFlags & XMLElementPos::EP_PARSE_ERROR) && doc.iElemChild &&
         !Elem(doc.iElemChild).iElemNext;
}

bool CXMLDocument::ParseDocument() {
  const CString kept = m_strResult;
  ResetPositions();
  FreeSavedPositionMaps();

  // Drops all old records at once but keeps their segments for reuse. Only record 0 is taken,
  // which lets index 0 mean "none" in the links.
  m_nUsed = 1;
  // A first guess of one record per 64 characters: 6400 characters ask for 108. AllocatePosition
  // grows the index when that is too few.
  ReservePositions(static_cast<int>(m_strDoc.size() / 64) + 8);
  m_iPosFree = 0;
  // Taken after the reserve, since growing may move records and leave a reference dangling.
  XMLElementPos& doc = Elem(0);
  doc = XMLElementPos{};
  doc.nLength = static_cast<int>(m_strDoc.size());

  if (m_strDoc.empty()) {
    m_strResult = u"Empty document";
  } else {
    TokenPos token(m_strDoc, m_nDocFlags);
    const int iFirst = ParseElement(0, token);
    if (iFirst) {
      if (Elem(iFirst).iElemNext) m_strResult = u"Root element has sibling";
    } else {
      m_strResult = u"No root element";
    }
  }
  ResetPositions();

  if (!kept.IsEmpty()) {
    // An earlier message "A" and a parse without a root give "A, No root element".
    m_strResult = m_strResult.IsEmpty() ? kept : kept + u", " + m_strResult;
  }
  return IsWellFormed();
}

// Cuts out the leading declaration and parses it alone in a temporary document. That has no root
// element, so the parse result is ignored and FindNode decides.
CString CXMLDocument::GetDeclaredEncoding(std::u16string_view text) {
  const size_t lt = text.find(u'<');
  if (lt == std::u16string_view::npos || lt + 1 >= text.size() || text[lt + 1] != u'?') {
    return {};
  }
  const size_t end = text.find(u"?>", lt);
  if (end == std::u16string_view::npos) return {};
  CXMLDocument declaration;
  declaration.SetDocument(text.substr(lt, end + 2 - lt));
  if (declaration.FindNode(0) != MNT_PROCESSING_INSTRUCTION) return {};
  return declaration.GetAttribute(declaration.m_iPos, u"encoding");
}

// ---- The element index ----

bool CXMLDocument::IsValidPosition(int iPos) const {
  return iPos > 0 && iPos < m_nUsed && !(Elem(iPos).nFlags & XMLElementPos::EP_FREE);
}

// Makes room for n records, or for half as many again when n is 0: 100 used of 100 gives 150. A
// large request may be cut short and still return true, so callers must not count on n.
bool CXMLDocument::ReservePositions(int n) {
  constexpr int kSegment = XMLElementPos::SEGMENT_SIZE;
  if (n == 0) n = std::max(m_nUsed + m_nUsed / 2, m_nCapacity + 1);
  if (m_nCapacity >= n) return true;

  const int oldSeg = m_nCapacity ? (m_nCapacity - 1) >> XMLElementPos::SEGMENT_BITS : 0;
  int newSeg = (n - 1) >> XMLElementPos::SEGMENT_BITS;
  // One call adds at most one segment.
  if (newSeg > oldSeg + 1) {
    newSeg = oldSeg + 1;
    // The request now ends exactly at the end of the one segment being added.
    n = (oldSeg + 2) * kSegment;
  }
  if (newSeg >= m_nSegs) {
    const int slots = 2 * newSeg + 4;
    auto table = std::make_unique<std::unique_ptr<XMLElementPos[]>[]>(slots);
    // Only the segment pointers move here; the records stay where they are.
    for (int s = 0; s < m_nSegs; ++s) table[s] = std::move(m_pSegs[s]);
    m_pSegs = std::move(table);
    m_nSegs = slots;
  }
  const int oldCount = m_nCapacity - oldSeg * kSegment;  // records in the old last segment
  if (newSeg > oldSeg) {
    // The old last segment becomes full before a new one follows it; an index that had no
    // segment at all gets its first one here too.
    if (oldCount < kSegment) {
      auto full = std::make_unique_for_overwrite<XMLElementPos[]>(kSegment);
      if (oldCount > 0) {
        std::memcpy(full.get(), m_pSegs[oldSeg].get(), oldCount * sizeof(XMLElementPos));
      }
      m_pSegs[oldSeg] = std::move(full);
    }
    m_pSegs[newSeg] = std::make_unique_for_overwrite<XMLElementPos[]>(n - newSeg * kSegment);
  } else {
    // The last segment grows by being replaced, so references into it from before this call are
    // dead.
    auto grown = std::make_unique_for_overwrite<XMLElementPos[]>(n - newSeg * kSegment);
    if (oldCount > 0) {
      std::memcpy(grown.get(), m_pSegs[oldSeg].get(), oldCount * sizeof(XMLElementPos));
    }
    m_pSegs[newSeg] = std::move(grown);
  }
  m_nCapacity = n;
  return true;
}

// Reuses the head of the free list before taking a new number. The record still has its old or
// uninitialised content, so the caller must fill it in.
int CXMLDocument::AllocatePosition() {
  if (m_iPosFree) {
    const int iPos = m_iPosFree;
    m_iPosFree = Elem(iPos).iElemNext;
    return iPos;
  }
  if (m_nUsed >= m_nCapacity) ReservePositions(0);
  return m_nUsed++;
}

// iElemNext serves as sibling link and as free-list link, so the sibling is read before it is
// overwritten and returned for the caller to go on with.
int CXMLDocument::FreePosition(int iPos) {
  XMLElementPos& rec = Elem(iPos);
  const int next = rec.iElemNext;
  rec.iElemNext = m_iPosFree;
  rec.nFlags = XMLElementPos::EP_FREE;
  m_iPosFree = iPos;
  return next;
}

// Returns the next sibling of iPos and leaves the links that lead to iPos for the caller to mend.
// For children A (with child C) and B, the order is C, A, B, iPos.
int CXMLDocument::FreeSubtree(int iPos) {
  // Post-order without recursion: descend to a leaf, free it, go on with its next sibling, and
  // free a parent once its last child is gone.
  int cur = Elem(iPos).iElemChild;
  while (cur) {
    XMLElementPos& rec = Elem(cur);
    if (rec.iElemChild) {
      cur = rec.iElemChild;
      continue;
    }
    // Both links are read first because FreePosition overwrites iElemNext.
    const int next = rec.iElemNext;
    const int parent = rec.iElemParent;
    FreePosition(cur);
    if (next) {
      cur = next;
    } else if (parent == iPos) {
      break;
    } else {
      Elem(parent).iElemChild = 0;  // all its children are freed: free it on the next round
      cur = parent;
    }
  }
  return FreePosition(iPos);
}

void CXMLDocument::ClearPositions() { FreePositionSegments(); }

// Leaves m_nUsed and m_iPosFree alone: operator= has already copied them when it gets here.
void CXMLDocument::FreePositionSegments() {
  m_pSegs.reset();
  m_nSegs = 0;
  m_nCapacity = 0;
}

void CXMLDocument::FreeSavedPositionMaps() { m_pSavedPosMaps.reset(); }
