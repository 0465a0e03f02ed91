/*
 * Orders two texts by the collation rules of the user's locale; both entry points share one helper
 * and differ only in collator strength.
 */
#include "Platform/Win32/StringCompare.h"

#include <unicode/ucol.h>

#include <memory>

#include "Platform/Win32/LocaleInfo.h"
#include "Platform/Win32/TextConversion.h"

namespace {

struct CollatorDeleter {
  void operator()(UCollator* c) const { ucol_close(c); }
};

int Compare(LPCWSTR a, LPCWSTR b, UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorDeleter> collator(
      ucol_open(platform::UserLocaleName().c_str(), &status));
  // Without a collator the answer is 0, the same as for equal texts.
  if (U_FAILURE(status)) return 0;
  ucol_setStrength(collator.get(), strength);
  // A null text compares as an empty one; length -1 below means NUL-terminated.
  const auto* ua = reinterpret_cast<const UChar*>(a != nullptr ? a : u"");
  const auto* ub = reinterpret_cast<const UChar*>(b != nullptr ? b : u"");
  return static_cast<int>(ucol_strcoll(collator.get(), ua, -1, ub, -1));
}

}  // namespace

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, UCOL_TERTIARY); }
// Case is a tertiary difference, so secondary strength still tells accents apart.
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, UCOL_SECONDARY); }
