// CFoldedText: "does this text contain that one" with the system's case folding, which reaches
// beyond ASCII ("müller" finds "MÜLLER"). Every character of the searched text stands for itself:
// there are no wildcards.
#pragma once

#include <string>

namespace archive1 {

class CFoldedText {
 public:
  // A null or empty text matches everything (IsEmpty).
  explicit CFoldedText(const char16_t* pszText);
  bool IsEmpty() const { return m_folded.empty(); }
  // True when |pszHaystack| contains the text, both folded alike; a null haystack contains nothing.
  bool FoundIn(const char16_t* pszHaystack) const;

 private:
  std::u16string m_folded;
};

}  // namespace archive1
