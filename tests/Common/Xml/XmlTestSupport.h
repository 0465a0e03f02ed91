// Helpers of the XML document tests: readable texts and a snapshot of the element index in
// document order, so that an edited index can be compared with a fresh parse of its text even
// though editing reuses freed record numbers.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Common/Xml/CXMLDocument.h"

namespace tamber::test {

inline std::string U8(const CString& text) { return text.ToUtf8(); }
inline std::string U8(const std::u16string& text) { return CString(text).ToUtf8(); }
inline std::string U8(const char16_t* text) { return CString(text).ToUtf8(); }

struct ElementShape {
  int start, length, startTag, endTag;
  int parent, firstChild, next, prev;  // as document-order numbers (0 = none/document)
  bool first;
  bool operator==(const ElementShape&) const = default;
};

// The index in document order; links are expressed as document-order numbers (from 1).
inline std::vector<ElementShape> Snapshot(const CXMLDocument& doc) {
  std::vector<int> order;
  // Document order without recursion.
  for (int p = doc.GetRecord(0).iElemChild; p;) {
    order.push_back(p);
    const XMLElementPos& rec = doc.GetRecord(p);
    if (rec.iElemChild) {
      p = rec.iElemChild;
      continue;
    }
    while (p && !doc.GetRecord(p).iElemNext) p = doc.GetRecord(p).iElemParent;
    p = p ? doc.GetRecord(p).iElemNext : 0;
  }
  std::unordered_map<int, int> numbers;
  for (size_t i = 0; i < order.size(); ++i) numbers[order[i]] = static_cast<int>(i) + 1;
  auto number = [&](int iPos) -> int {
    if (!iPos) return 0;
    const auto it = numbers.find(iPos);
    return it == numbers.end() ? -1 : it->second;
  };
  std::vector<ElementShape> shapes;
  for (int iPos : order) {
    const XMLElementPos& r = doc.GetRecord(iPos);
    shapes.push_back({r.nStart, r.nLength, r.StartTagLen(), r.EndTagLen(), number(r.iElemParent),
                      number(r.iElemChild), number(r.iElemNext), number(r.iElemPrev), r.IsFirst()});
  }
  return shapes;
}

}  // namespace tamber::test
