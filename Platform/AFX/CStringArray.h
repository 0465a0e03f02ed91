// Stands in for MFC's CStringArray: a growable array of CString with the members the system
// calls. Indexes are int; reads out of range give an empty text, writes out of range are ignored
// (MFC would assert).
#pragma once

#include <algorithm>
#include <vector>

#include "Platform/Win32/CString.h"

class CStringArray {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_items.empty(); }

  CString GetAt(int index) const {
    return index >= 0 && index < GetSize() ? m_items[static_cast<std::size_t>(index)] : CString();
  }
  void SetAt(int index, const CString& text) {
    if (index >= 0 && index < GetSize()) m_items[static_cast<std::size_t>(index)] = text;
  }
  CString operator[](int index) const { return GetAt(index); }
  CString& ElementAt(int index) { return m_items.at(static_cast<std::size_t>(index)); }

  // The new element's index.
  int Add(const CString& text) {
    m_items.push_back(text);
    return GetSize() - 1;
  }
  void InsertAt(int index, const CString& text) {
    if (index >= 0 && index <= GetSize()) m_items.insert(m_items.begin() + index, text);
  }
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count <= 0 || index >= GetSize()) return;
    auto last = std::min(GetSize(), index + count);
    m_items.erase(m_items.begin() + index, m_items.begin() + last);
  }
  void RemoveAll() { m_items.clear(); }

  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  std::vector<CString> m_items;
};
