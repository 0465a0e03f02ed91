// CFoldedText: folded containment.
#include "TamberSearchUtility/Archive1/TextMatch.h"

#include "Platform/Win32/CaseMapping.h"

namespace archive1 {

namespace {

std::u16string Fold(const char16_t* text) {
  std::u16string folded;
  // One unit goes in and one comes out, so folding does not change the text's length.
  for (const char16_t* p = text ? text : u""; *p; ++p) folded.push_back(platform::ToUpper16(*p));
  return folded;
}

}  // namespace

CFoldedText::CFoldedText(const char16_t* pszText) : m_folded(Fold(pszText)) {}

bool CFoldedText::FoundIn(const char16_t* pszHaystack) const {
  // Tested before the null haystack, so an empty filter accepts a missing text too.
  if (m_folded.empty()) return true;
  if (pszHaystack == nullptr) return false;
  return Fold(pszHaystack).find(m_folded) != std::u16string::npos;
}

}  // namespace archive1
