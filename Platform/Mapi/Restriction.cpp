// Values are compared in the restriction's type: the row's value is converted first
// (PT_STRING8 and PT_UNICODE into each other), so a row holding 8-bit text still matches.
#include "Platform/Mapi/Restriction.h"

#include <algorithm>
#include <cstring>

#include "Platform/Win32/CaseMapping.h"

namespace platform::mapi {
namespace {

// Vets a restriction tree once, then tests rows against it and orders rows by a column.
// CheckRestriction must accept a tree before MatchesRestriction sees it, because the matching walk
// follows the tree's pointers and recurses without testing either again. Property and bitmask
// tests and column sorting fetch the row's value through RowValue, which looks it up by property
// id and gives nothing when it is absent or does not convert. Compare then orders two values that
// already have the same type, for restrictions and sorting alike. Nothing is kept between calls.
constexpr int kDepthLimit = 64;

// Multi-valued types fall to the default and are refused, since Compare reads only the single
// value in `bytes`.
bool IsComparableType(ULONG type) {
  switch (type) {
    case PT_UNICODE:
    case PT_STRING8:
    case PT_BOOLEAN:
    case PT_LONG:
    case PT_I2:
    case PT_I8:
    case PT_SYSTIME:
    case PT_BINARY:
      return true;
    default:
      return false;
  }
}

HRESULT Check(const SRestriction& r, int depth) {
  // The root is depth 0, so a node at depth 64 still passes and one at 65 is refused. This also
  // bounds the recursion in MatchesRestriction.
  if (depth > kDepthLimit) return MAPI_E_TOO_COMPLEX;
  switch (r.rt) {
    case RES_AND:
    case RES_OR: {
      ULONG count = r.rt == RES_AND ? r.res.resAnd.cRes : r.res.resOr.cRes;
      LPSRestriction list = r.rt == RES_AND ? r.res.resAnd.lpRes : r.res.resOr.lpRes;
      // An empty list may have a null pointer. It later matches every row under RES_AND and no row
      // under RES_OR, as all_of and any_of do on an empty range.
      if (count && !list) return MAPI_E_INVALID_PARAMETER;
      for (ULONG i = 0; i < count; ++i) {
        if (HRESULT hr = Check(list[i], depth + 1); FAILED(hr)) return hr;
      }
      return S_OK;
    }
    case RES_NOT:
      if (!r.res.resNot.lpRes) return MAPI_E_INVALID_PARAMETER;
      return Check(*r.res.resNot.lpRes, depth + 1);
    case RES_PROPERTY: {
      const auto& p = r.res.resProperty;
      if (!p.lpProp) return MAPI_E_INVALID_PARAMETER;
      ULONG type = PROP_TYPE(p.ulPropTag);
      // The relation codes run from RELOP_LT up to RELOP_NE, so this comparison turns away
      // RELOP_RE and whatever else lies above. Property depends on it, because its default branch
      // treats any remaining code as RELOP_NE.
      if (!IsComparableType(type) || p.relop > RELOP_NE) return MAPI_E_TOO_COMPLEX;
      // Compare only tells whether binary values are equal, so an ordering relation on them would
      // have no meaning.
      if (type == PT_BINARY && p.relop != RELOP_EQ && p.relop != RELOP_NE)
        return MAPI_E_TOO_COMPLEX;
      return S_OK;
    }
    case RES_CONTENT: {
      const auto& c = r.res.resContent;
      if (!c.lpProp) return MAPI_E_INVALID_PARAMETER;
      ULONG type = PROP_TYPE(c.ulPropTag);
      return type == PT_UNICODE || type == PT_STRING8 ? S_OK : MAPI_E_TOO_COMPLEX;
    }
    case RES_EXIST:
    case RES_BITMASK:
      return S_OK;
    default:
      return MAPI_E_TOO_COMPLEX;
  }
}

// Maps one UTF-16 unit at a time, so the length never changes. Both sides of a comparison must be
// folded.
std::u16string Folded(std::u16string text) {
  for (auto& c : text) c = ToUpper16(c);
  return text;
}

// The map is keyed by property id alone, so the type in `tag` does not affect the lookup, only the
// conversion afterwards. A stored type that cannot become the wanted one looks to callers just
// like a missing property.
std::optional<PropertyValue> RowValue(const PropertyMap& row, ULONG tag) {
  auto found = row.find(PROP_ID(tag));
  if (found == row.end()) return std::nullopt;
  return ConvertValue(found->second, PROP_TYPE(tag));
}

// Copies no more bytes than the value holds and leaves the rest zero: a single byte 05 read as a
// 32-bit integer gives 5, and an empty value gives 0.
template <class T>
T Fixed(const Bytes& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
  return value;
}

// <0, 0, >0 as a is below, equal to or above b, both of `type`.
int Compare(ULONG type, const PropertyValue& a, const PropertyValue& b) {
  switch (type) {
    case PT_UNICODE:
    case PT_STRING8: {
      // Dereferencing the result relies on both values already being strings, which callers ensure
      // by converting to `type` first. The order is that of the folded UTF-16 units, not a
      // language's collation.
      auto left = Folded(UnicodeOf(*ConvertValue(a, PT_UNICODE)));
      auto right = Folded(UnicodeOf(*ConvertValue(b, PT_UNICODE)));
      return left.compare(right);
    }
    case PT_BOOLEAN:
      // Any non-zero value counts as true, so 1 and 0xFFFF compare equal, and false sorts before
      // true.
      return (Fixed<std::uint16_t>(a.bytes) != 0) - (Fixed<std::uint16_t>(b.bytes) != 0);
    case PT_I2: {
      auto l = Fixed<std::int16_t>(a.bytes), r = Fixed<std::int16_t>(b.bytes);
      return (l > r) - (l < r);
    }
    case PT_LONG: {
      auto l = Fixed<std::int32_t>(a.bytes), r = Fixed<std::int32_t>(b.bytes);
      return (l > r) - (l < r);
    }
    case PT_SYSTIME:
    case PT_I8: {
      auto l = Fixed<std::uint64_t>(a.bytes), r = Fixed<std::uint64_t>(b.bytes);
      // The two types share eight bytes but not a sign rule: all bits set is -1 for PT_I8, below
      // 0, yet the largest value for PT_SYSTIME.
      if (type == PT_I8) {
        auto sl = static_cast<std::int64_t>(l), sr = static_cast<std::int64_t>(r);
        return (sl > sr) - (sl < sr);
      }
      return (l > r) - (l < r);
    }
    default:
      return a.bytes == b.bytes ? 0 : 1;
  }
}

bool Property(const SPropertyRestriction& p, const PropertyMap& row) {
  ULONG type = PROP_TYPE(p.ulPropTag);
  auto have = RowValue(row, p.ulPropTag);
  // This also covers a stored value that does not convert to the restriction's type.
  if (!have) return p.relop == RELOP_NE;
  PropertyValue wanted;
  if (FAILED(FromSPropValue(*p.lpProp, wanted))) return false;
  auto converted = ConvertValue(wanted, type);
  // A wanted value that cannot take the tag's type fails every relation, RELOP_NE included, unlike
  // a missing row value.
  if (!converted) return false;
  int order = Compare(type, *have, *converted);
  switch (p.relop) {
    case RELOP_LT:
      return order < 0;
    case RELOP_LE:
      return order <= 0;
    case RELOP_GT:
      return order > 0;
    case RELOP_GE:
      return order >= 0;
    case RELOP_EQ:
      return order == 0;
    default:
      return order != 0;
  }
}

bool Content(const SContentRestriction& c, const PropertyMap& row) {
  // Matching is done in UTF-16 even when the restriction names PT_STRING8, so the row's text and
  // the pattern meet in one form.
  auto have = RowValue(row, CHANGE_PROP_TYPE(c.ulPropTag, PT_UNICODE));
  if (!have) return false;
  PropertyValue wanted;
  if (FAILED(FromSPropValue(*c.lpProp, wanted))) return false;
  auto pattern = ConvertValue(wanted, PT_UNICODE);
  if (!pattern) return false;
  std::u16string text = UnicodeOf(*have), needle = UnicodeOf(*pattern);
  if (c.ulFuzzyLevel & FL_IGNORECASE) {
    text = Folded(std::move(text));
    needle = Folded(std::move(needle));
  }
  // The low 16 bits hold the kind of match and the high bits hold flags such as FL_IGNORECASE. An
  // empty pattern is found in any text the row has, as a substring or as a prefix.
  switch (c.ulFuzzyLevel & 0xFFFF) {
    case FL_SUBSTRING:
      return text.find(needle) != std::u16string::npos;
    case FL_PREFIX:
      return text.starts_with(needle);
    default:
      return text == needle;
  }
}

}  // namespace

int CompareColumn(ULONG tag, const PropertyMap& a, const PropertyMap& b) {
  bool hasA = a.count(PROP_ID(tag)) != 0, hasB = b.count(PROP_ID(tag)) != 0;
  // SortView negates the result for descending keys, so rows without the value then come last.
  if (hasA != hasB) return hasA ? 1 : -1;
  ULONG type = PROP_TYPE(tag);
  if (!hasA || !IsComparableType(type) || type == PT_BINARY) return 0;
  auto left = RowValue(a, tag), right = RowValue(b, tag);
  if (!left || !right) return 0;
  int order = Compare(type, *left, *right);
  // Reduced to -1, 0 or 1 so that a caller can negate it without overflow, whatever size the
  // string comparison returned.
  return (order > 0) - (order < 0);
}

HRESULT CheckRestriction(const SRestriction& restriction) { return Check(restriction, 0); }

bool MatchesRestriction(const SRestriction& r, const PropertyMap& row) {
  switch (r.rt) {
    case RES_AND:
      return std::all_of(r.res.resAnd.lpRes, r.res.resAnd.lpRes + r.res.resAnd.cRes,
                         [&](const SRestriction& s) { return MatchesRestriction(s, row); });
    case RES_OR:
      return std::any_of(r.res.resOr.lpRes, r.res.resOr.lpRes + r.res.resOr.cRes,
                         [&](const SRestriction& s) { return MatchesRestriction(s, row); });
    case RES_NOT:
      return !MatchesRestriction(*r.res.resNot.lpRes, row);
    case RES_PROPERTY:
      return Property(r.res.resProperty, row);
    case RES_CONTENT:
      return Content(r.res.resContent, row);
    case RES_EXIST:
      return row.count(PROP_ID(r.res.resExist.ulPropTag)) != 0;
    case RES_BITMASK: {
      // ConvertValue only converts between string types, so the row must hold a PT_LONG. Otherwise
      // the test fails under both relations. With mask 0x1, a value of 5 leaves 1, which fails
      // BMR_EQZ and passes the opposite relation.
      auto have = RowValue(row, CHANGE_PROP_TYPE(r.res.resBitMask.ulPropTag, PT_LONG));
      if (!have) return false;
      bool zero = (static_cast<ULONG>(LongOf(*have)) & r.res.resBitMask.ulMask) == 0;
      return r.res.resBitMask.relBMR == BMR_EQZ ? zero : !zero;
    }
    default:
      return false;
  }
}

}  // namespace platform::mapi
