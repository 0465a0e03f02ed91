// CXMLDocument: moving through the element index, node navigation and saved positions.
#include "Common/Xml/CXMLDocument.h"

namespace {

// A path step ends at these characters, so names are compared in place inside a longer path: in
// "list/item[2]" the first step has length 4. The terminating zero counts as an end too, which
// keeps the counting loops inside the string.
bool IsStepEnd(char16_t c) {
  return !c || c == u'/' || c == u'[' || c == u']' || c == u' ' || c == u'=';
}

}  // namespace

// Index 0 is the record above the top-level elements, so a parent of 0 with no main position means
// "before the first top-level element".
void CXMLDocument::ResetPositions() { SetPositions(0, 0, 0); }

// Moving by element drops the node offset and length that FindNode may have left. Without that,
// the next FindNode would resume from the old node instead of from iPos.
void CXMLDocument::SetPositions(int iPosParent, int iPos, int iPosChild) {
  m_iPosParent = iPosParent;
  m_iPos = iPos;
  m_iPosChild = iPosChild;
  m_nNodeOffset = 0;
  m_nNodeLength = 0;
  m_nNodeType = iPos ? MNT_ELEMENT : 0;
}

void CXMLDocument::TagNameRange(int iPos, int& start, int& length) const {
  TokenPos token(m_strDoc, m_nDocFlags);
  token.nNext = Elem(iPos).nStart + 1;
  token.NextToken();
  start = token.nL;
  length = token.TokenLength();
}

// The step may be followed by more of the path, hence the separate length. Unequal lengths fail
// before any character is compared, and "*" accepts every tag name. The document flags given to
// the token decide whether case matters.
bool CXMLDocument::TagNameMatches(int iPos, const char16_t* step, int stepLength) const {
  if (stepLength == 1 && step[0] == u'*') return true;
  TokenPos token(m_strDoc, m_nDocFlags);
  token.nNext = Elem(iPos).nStart + 1;
  token.NextToken();
  return token.TokenLength() == stepLength && token.MatchName(step);
}

// The scan begins just after "<", because FindAttribute takes the first name it meets for the tag
// name. If a name is given, the index plays no part.
bool CXMLDocument::FindAttributeAt(int iPos, const char16_t* name, TokenPos& token,
                                   int index) const {
  token.nNext = Elem(iPos).nStart + 1;
  return token.FindAttribute(name, index);
}

// Tests "[@attr]" or "[child]" (|bracket| points after "["); numbers are handled by the caller.
bool CXMLDocument::StepBracketMatches(int iPos, const char16_t* bracket) const {
  // The attribute name needs no copy: MatchName accepts "]" as the end of the name, so "@id]"
  // matches the attribute id.
  if (*bracket == u'@') {
    TokenPos token(m_strDoc, m_nDocFlags);
    return FindAttributeAt(iPos, bracket + 1, token);
  }
  int length = 0;
  while (!IsStepEnd(bracket[length])) ++length;
  // Direct children alone are tested; one of that name, wherever it stands among them, is enough.
  for (int c = Elem(iPos).iElemChild; c; c = Elem(c).iElemNext) {
    if (TagNameMatches(c, bracket, length)) return true;
  }
  return false;
}

// Goes down first, then to the next sibling of the element or of its nearest ancestor that has
// one. In <a><b><c/></b><d/></a> the order is a, b, c, d. The climb doesn't stop at the element
// where a search began, so a "//" search runs on to the end of the document.
int CXMLDocument::NextInDocumentOrder(int iPos) const {
  if (Elem(iPos).iElemChild) return Elem(iPos).iElemChild;
  for (int p = iPos; p; p = Elem(p).iElemParent) {
    if (Elem(p).iElemNext) return Elem(p).iElemNext;
  }
  return 0;
}

// Returns the index of the element found, or 0, and leaves the current position alone; the callers
// move it. A plain path starts at the sibling after iPos, or at the first child of iPosParent if
// iPos is 0.
int CXMLDocument::FindElementForward(int iPosParent, int iPos, const char16_t* path) const {
  const char16_t* p = path ? path : u"";
  bool deep = false;
  int candidate;
  if (p[0] == u'/' && p[1] == u'/') {
    deep = true;
    p += 2;
    candidate = iPos ? NextInDocumentOrder(iPos) : Elem(iPosParent).iElemChild;
  } else if (p[0] == u'/') {
    ++p;
    // A single leading slash makes the path absolute: it starts at the first top-level element
    // whatever the current position is.
    candidate = Elem(0).iElemChild;
  } else {
    candidate = iPos ? Elem(iPos).iElemNext : Elem(iPosParent).iElemChild;
  }
  // With no name left, as for null, "" or "//", the next element in the chosen order is the
  // answer.
  if (!*p) return candidate;

  // Each round tests one candidate against the step at p. When a step matches and "/" follows, the
  // search goes down into that element and doesn't return to its later siblings, so the first
  // match of a step settles the way.
  while (candidate) {
    int stepLength = 0;
    while (!IsStepEnd(p[stepLength])) ++stepLength;
    if (TagNameMatches(candidate, p, stepLength)) {
      const char16_t* q = p + stepLength;
      int result = candidate;
      bool ok = true;
      if (*q == u'[') {
        const char16_t* bracket = q + 1;
        if (*bracket >= u'1' && *bracket <= u'9') {
          long number = 0;
          for (const char16_t* d = bracket; *d >= u'0' && *d <= u'9' && number < 0x7FFFFFFF; ++d) {
            number = number * 10 + (*d - u'0');
          }
          // The N-th element of that name among the siblings, counted from the candidate.
          for (long k = 1; k < number && result; ++k) {
            // Moves at least once, so the candidate itself counts as number 1: "item[3]" moves on
            // twice from the first item found.
            do {
              result = Elem(result).iElemNext;
            } while (result && !TagNameMatches(result, p, stepLength));
          }
          // No later candidate could do better, as it would have even fewer siblings of that name
          // after it.
          if (!result) return 0;
        } else {
          ok = StepBracketMatches(candidate, bracket);
        }
        while (*q && *q != u']') ++q;
        if (*q == u']') ++q;
      }
      if (ok) {
        if (*q != u'/') return result;
        // A "//" search takes a single step; a path continuing after it finds nothing.
        if (deep) return 0;
        p = q + 1;
        candidate = Elem(result).iElemChild;
        continue;
      }
    }
    // Reached when the name differs or the bracket test fails, so "item[@id]" passes over items
    // without that attribute.
    candidate = deep ? NextInDocumentOrder(candidate) : Elem(candidate).iElemNext;
  }
  return 0;
}

int CXMLDocument::FindElementBackward(int iPosParent, int iPos, const char16_t* name) const {
  int candidate;
  if (iPos) {
    // The first sibling's iElemPrev refers to the last one, so IsFirst must be asked before
    // following it; otherwise the walk would go round for ever.
    candidate = Elem(iPos).IsFirst() ? 0 : Elem(iPos).iElemPrev;
  } else {
    const int first = Elem(iPosParent).iElemChild;
    // With no current element the search starts at the last child, reached in one step through the
    // first child's iElemPrev.
    candidate = first ? Elem(first).iElemPrev : 0;
  }
  const bool anyName = !name || !*name;
  int nameLength = 0;
  if (!anyName) {
    while (!IsStepEnd(name[nameLength])) ++nameLength;
  }
  while (candidate) {
    if (anyName || TagNameMatches(candidate, name, nameLength)) return candidate;
    candidate = Elem(candidate).IsFirst() ? 0 : Elem(candidate).iElemPrev;
  }
  return 0;
}

bool CXMLDocument::FindElement(const char16_t* name) {
  const int found = FindElementForward(m_iPosParent, m_iPos, name);
  if (!found) return false;
  SetPositions(Elem(found).iElemParent, found, 0);
  return true;
}

bool CXMLDocument::FindChildElement(const char16_t* name) {
  // Without a main position the next element under the parent becomes it. That move stays even if
  // no child is found afterwards.
  if (!m_iPos && !FindElement(nullptr)) return false;
  const int found = FindElementForward(m_iPos, m_iPosChild, name);
  if (!found) return false;
  const int parent = Elem(found).iElemParent;
  if (!parent) {
    SetPositions(0, found, 0);  // a path led back to the top level
  } else {
    // A path such as "a/b" can end deeper than the direct children, so the parent and main
    // positions are taken from the element found.
    SetPositions(Elem(parent).iElemParent, parent, found);
  }
  return true;
}

bool CXMLDocument::FindPrevElement(const char16_t* name) {
  const int found = FindElementBackward(m_iPosParent, m_iPos, name);
  if (!found) return false;
  SetPositions(m_iPosParent, found, 0);
  return true;
}

bool CXMLDocument::FindPrevChildElement(const char16_t* name) {
  if (!m_iPos) return false;
  const int found = FindElementBackward(m_iPos, m_iPosChild, name);
  if (!found) return false;
  SetPositions(m_iPosParent, m_iPos, found);
  return true;
}

bool CXMLDocument::EnterElement() {
  // After FindNode has stopped at a text or comment, m_iPos is the element passed before it, not
  // the current node, so there is nothing to enter.
  if (!m_iPos || m_nNodeType != MNT_ELEMENT) return false;
  SetPositions(m_iPos, m_iPosChild, 0);
  return true;
}

bool CXMLDocument::LeaveElement() {
  if (!m_iPosParent) return false;
  // The element left becomes the main position and the former main position its child, which
  // undoes EnterElement.
  SetPositions(Elem(m_iPosParent).iElemParent, m_iPosParent, m_iPos);
  return true;
}

// Scans the text from the current node onwards and keeps step with the element index, since nodes
// other than elements have no record. A mask of 0 accepts every type. The position changes only on
// success; 0 means nothing more was found inside the parent.
int CXMLDocument::FindNode(int nodeTypeMask) {
  TokenPos token(m_strDoc, m_nDocFlags);
  const XMLElementPos& parent = Elem(m_iPosParent);
  if (m_nNodeType > MNT_ELEMENT) {
    token.nNext = m_nNodeOffset + m_nNodeLength;
  } else if (m_iPos) {
    token.nNext = Elem(m_iPos).End();
  } else if (m_iPosParent) {
    if (parent.IsEmptyElement()) return 0;
    token.nNext = parent.ContentStart();
  } else {
    token.nNext = 0;
  }
  // An end tag exactly here is the parent's own and ends the search, while one elsewhere is
  // reported as a lone end tag. At the top level -1 equals no offset.
  const int parentEndTag = m_iPosParent ? parent.ContentEnd() : -1;
  int iPosNext = m_iPos ? Elem(m_iPos).iElemNext : parent.iElemChild;
  int iPosPassed = m_iPos;

  MarkupNode node;
  for (;;) {
    int type = ParseMarkup(token, node);
    if (type == -2) return 0;
    if (type == 0) {
      if (node.nStart == parentEndTag) return 0;
      type = MNT_LONE_END_TAG;
    } else if (type == -1) {
      type = MNT_NODE_ERROR;
    }
    if (m_iPosParent && node.nStart >= parent.End()) return 0;
    if (type == MNT_ELEMENT) {
      if (!iPosNext) return 0;
      if (!nodeTypeMask || (nodeTypeMask & MNT_ELEMENT)) {
        SetPositions(m_iPosParent, iPosNext, 0);
        return MNT_ELEMENT;
      }
      // ParseMarkup has passed just the start tag, so without this jump the element's children
      // would be reported as its siblings.
      token.nNext = Elem(iPosNext).End();  // skip its content
      iPosPassed = iPosNext;
      iPosNext = Elem(iPosNext).iElemNext;
      continue;
    }
    if (!nodeTypeMask || (nodeTypeMask & type)) {
      // Keeps the last element passed, or 0 before the first, so that a following call or
      // FindElement goes on with the right sibling.
      m_iPos = iPosPassed;
      m_iPosChild = 0;
      m_nNodeType = type;
      m_nNodeOffset = node.nStart;
      m_nNodeLength = node.nLength;
      return type;
    }
  }
}

// ---- Saved positions ----

int CXMLDocument::HashPositionName(const char16_t* name) {
  // Unsigned arithmetic keeps the index from going negative when the sum wraps. Names with the
  // same letters share a bucket ("ab" and "ba" both add up to 195), so entries are still compared
  // by name.
  unsigned sum = 0;
  for (const char16_t* p = name; *p; ++p) sum += *p;
  return static_cast<int>(sum % SPM_BUCKETS);
}

// Stores the deepest position set: child, else main, else the parent alone. The flags record which
// it was, and saving under a known name replaces the earlier entry.
bool CXMLDocument::SavePosition(const char16_t* name) {
  if (!name) return false;
  SavedPosition entry;
  entry.strName = name;
  if (m_iPosChild) {
    entry.iPos = m_iPosChild;
    entry.nSavedPosFlags = SPM_CHILD | SPM_USED;
  } else if (m_iPos) {
    entry.iPos = m_iPos;
    entry.nSavedPosFlags = SPM_MAIN | SPM_USED;
  } else {
    entry.iPos = m_iPosParent;
    entry.nSavedPosFlags = SPM_USED;
  }
  if (!m_pSavedPosMaps) m_pSavedPosMaps = std::make_unique<SavedPositionBucket[]>(SPM_BUCKETS);
  SavedPositionBucket& bucket = m_pSavedPosMaps[HashPositionName(name)];
  if (!bucket.pEntries) {
    bucket.pEntries = std::make_unique<SavedPosition[]>(2);
    bucket.nSlots = 2;
    bucket.pEntries[1].nSavedPosFlags = SPM_LAST;
  }
  int slot = 0;
  for (; slot < bucket.nSlots; ++slot) {
    const SavedPosition& e = bucket.pEntries[slot];
    if (!(e.nSavedPosFlags & SPM_USED) || e.strName == entry.strName) break;
  }
  if (slot == bucket.nSlots) {
    const int n = bucket.nSlots;
    // Used slots fill a bucket from the front without gaps, so a full one has no free slot to
    // offer. It grows from 2 slots to 14, then to 38, and the end mark moves to the new final
    // slot.
    auto grown = std::make_unique<SavedPosition[]>(2 * n + 10);
    for (int i = 0; i < n; ++i) {
      grown[i] = std::move(bucket.pEntries[i]);
      grown[i].nSavedPosFlags &= ~SPM_LAST;
    }
    grown[2 * n + 9].nSavedPosFlags = SPM_LAST;
    bucket.pEntries = std::move(grown);
    bucket.nSlots = 2 * n + 10;
  }
  // The end mark belongs to the slot and not to the entry, so it has to survive the overwriting.
  const unsigned last = bucket.pEntries[slot].nSavedPosFlags & SPM_LAST;
  bucket.pEntries[slot] = std::move(entry);
  bucket.pEntries[slot].nSavedPosFlags |= last;
  return true;
}

bool CXMLDocument::RestorePosition(const char16_t* name) {
  if (!name || !m_pSavedPosMaps) return false;
  const SavedPositionBucket& bucket = m_pSavedPosMaps[HashPositionName(name)];
  for (int slot = 0; slot < bucket.nSlots; ++slot) {
    const SavedPosition& e = bucket.pEntries[slot];
    if (!(e.nSavedPosFlags & SPM_USED)) break;
    if (e.strName == name) {
      // The element may have been removed since the position was saved; then the current position
      // stays as it is.
      if (e.iPos && !IsValidPosition(e.iPos)) return false;
      if (e.nSavedPosFlags & SPM_CHILD) {
        // The parents are read from the index now rather than saved, so an element that has moved
        // is still restored under its present parent.
        const int current = Elem(e.iPos).iElemParent;
        SetPositions(Elem(current).iElemParent, current, e.iPos);
      } else if (e.nSavedPosFlags & SPM_MAIN) {
        SetPositions(Elem(e.iPos).iElemParent, e.iPos, 0);
      } else {
        SetPositions(e.iPos, 0, 0);
      }
      return true;
    }
    if (e.nSavedPosFlags & SPM_LAST) break;
  }
  return false;
}

// Drops entries whose element record is free. This has to happen before such a record is used
// again, since the name would then lead to an unrelated element. The remaining entries move to the
// front because saving and restoring stop at the first unused slot.
void CXMLDocument::CompactSavedPositions() {
  if (!m_pSavedPosMaps) return;
  for (int b = 0; b < SPM_BUCKETS; ++b) {
    SavedPositionBucket& bucket = m_pSavedPosMaps[b];
    int kept = 0;
    for (int slot = 0; slot < bucket.nSlots; ++slot) {
      SavedPosition& e = bucket.pEntries[slot];
      if (!(e.nSavedPosFlags & SPM_USED)) break;
      if (e.iPos && (Elem(e.iPos).nFlags & XMLElementPos::EP_FREE)) continue;
      if (kept != slot) bucket.pEntries[kept] = std::move(e);
      // An entry moved forward may bring the end mark along; it is cleared here and set again on
      // the final slot below.
      bucket.pEntries[kept].nSavedPosFlags &= ~SPM_LAST;
      ++kept;
    }
    for (int slot = kept; slot < bucket.nSlots; ++slot) {
      bucket.pEntries[slot].nSavedPosFlags = 0;
      bucket.pEntries[slot].strName.Empty();
    }
    if (bucket.nSlots) bucket.pEntries[bucket.nSlots - 1].nSavedPosFlags |= SPM_LAST;
  }
}

// Gives a path in the form FindElementForward reads. The number counts earlier siblings of the
// same name and is left out for the first: the third item of a list gives "/list/item[3]".
CString CXMLDocument::GetElementPath(int iPos) const {
  if (!IsValidPosition(iPos)) return {};
  CString path;
  // Built from the element upwards, each level put in front.
  for (int p = iPos; p; p = Elem(p).iElemParent) {
    int start = 0, length = 0;
    TagNameRange(p, start, length);
    const char16_t* name = m_strDoc.data() + start;
    CString step = CString(u"/") + CString(name, length);
    int number = 1;
    for (int s = Elem(p).IsFirst() ? 0 : Elem(p).iElemPrev; s;
         s = Elem(s).IsFirst() ? 0 : Elem(s).iElemPrev) {
      // Skips the "/" in front of the name. The number is appended after this loop, so the step
      // still holds the bare name here.
      if (TagNameMatches(s, step.GetString() + 1, length)) ++number;
    }
    if (number > 1) step.AppendFormat(u"[%d]", number);
    path = step + path;
  }
  return path;
}
