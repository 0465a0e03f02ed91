// Stands in for Extended MAPI's restriction and sort-order structures (mapidefs.h): the
// SRestriction tree that IMAPITable::Restrict and FindRow take, and SSortOrderSet for SortTable.
// Structures and constants only; the store's tables evaluate them (Restriction.h). Not provided:
// the comment, sub-object and size restrictions' evaluation (the structures are declared).
#pragma once

#include "Platform/Mapi/MapiDefs.h"

// The value of `rt` in SRestriction, which tells the reader which union member is in use. RES_AND
// is 0, so a zero-filled node reads as an AND with no children.
inline constexpr ULONG RES_AND = 0x00000000u;
inline constexpr ULONG RES_OR = 0x00000001u;
inline constexpr ULONG RES_NOT = 0x00000002u;
inline constexpr ULONG RES_CONTENT = 0x00000003u;
inline constexpr ULONG RES_PROPERTY = 0x00000004u;
inline constexpr ULONG RES_COMPAREPROPS = 0x00000005u;
inline constexpr ULONG RES_BITMASK = 0x00000006u;
inline constexpr ULONG RES_SIZE = 0x00000007u;
inline constexpr ULONG RES_EXIST = 0x00000008u;
inline constexpr ULONG RES_SUBRESTRICTION = 0x00000009u;
inline constexpr ULONG RES_COMMENT = 0x0000000Au;

inline constexpr ULONG RELOP_LT = 0;
inline constexpr ULONG RELOP_LE = 1;
inline constexpr ULONG RELOP_GT = 2;
inline constexpr ULONG RELOP_GE = 3;
inline constexpr ULONG RELOP_EQ = 4;
inline constexpr ULONG RELOP_NE = 5;
inline constexpr ULONG RELOP_RE = 6;

inline constexpr ULONG BMR_EQZ = 0;
inline constexpr ULONG BMR_NEZ = 1;

// The low half picks one kind of match and the high half adds options, so FL_SUBSTRING |
// FL_IGNORECASE is 0x00010001. FL_FULLSTRING is 0 and cannot be found with a bit test; mask the
// low half and compare.
inline constexpr ULONG FL_FULLSTRING = 0x00000000u;
inline constexpr ULONG FL_SUBSTRING = 0x00000001u;
inline constexpr ULONG FL_PREFIX = 0x00000002u;
inline constexpr ULONG FL_IGNORECASE = 0x00010000u;

inline constexpr HRESULT MAPI_E_TOO_COMPLEX = static_cast<HRESULT>(0x80040117u);

// Declared ahead because the node structures point to SRestriction, which in turn holds them by
// value in its union.
struct SRestriction;
using LPSRestriction = SRestriction*;

// `lpRes` is one contiguous array of `cRes` nodes, not an array of pointers.
struct SAndRestriction {
  ULONG cRes;
  LPSRestriction lpRes;
};
struct SOrRestriction {
  ULONG cRes;
  LPSRestriction lpRes;
};
struct SNotRestriction {
  ULONG ulReserved;
  LPSRestriction lpRes;
};
struct SContentRestriction {
  ULONG ulFuzzyLevel;
  ULONG ulPropTag;
  LPSPropValue lpProp;
};
// The row's value stands on the left: RELOP_LT with 10 in `lpProp` matches a row holding 5.
struct SPropertyRestriction {
  ULONG relop;
  ULONG ulPropTag;
  LPSPropValue lpProp;
};
struct SComparePropsRestriction {
  ULONG relop;
  ULONG ulPropTag1;
  ULONG ulPropTag2;
};
// Tests `value & ulMask` against zero: with value 6 and mask 4 the result is 4, so BMR_NEZ matches
// and BMR_EQZ does not.
struct SBitMaskRestriction {
  ULONG relBMR;
  ULONG ulPropTag;
  ULONG ulMask;
};
struct SSizeRestriction {
  ULONG relop;
  ULONG ulPropTag;
  ULONG cb;
};
struct SExistRestriction {
  ULONG ulReserved1;
  ULONG ulPropTag;
  ULONG ulReserved2;
};
struct SSubRestriction {
  ULONG ulSubObject;
  LPSRestriction lpRes;
};
// `cValues` counts the entries of `lpProp`; `lpRes` is a single node.
struct SCommentRestriction {
  ULONG cValues;
  LPSRestriction lpRes;
  LPSPropValue lpProp;
};

// Only the member that `rt` names may be read.
struct SRestriction {
  ULONG rt;
  union {
    SComparePropsRestriction resCompareProps;
    SAndRestriction resAnd;
    SOrRestriction resOr;
    SNotRestriction resNot;
    SContentRestriction resContent;
    SPropertyRestriction resProperty;
    SBitMaskRestriction resBitMask;
    SSizeRestriction resSize;
    SExistRestriction resExist;
    SSubRestriction resSub;
    SCommentRestriction resComment;
  } res;
};

inline constexpr ULONG TABLE_SORT_ASCEND = 0x00000000u;
inline constexpr ULONG TABLE_SORT_DESCEND = 0x00000001u;

struct SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;
};
// `aSort` is declared with one element but runs on for `cSorts` entries, so the memory must be
// sized with CbNewSSortOrderSet.
struct SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
};
using LPSSortOrderSet = SSortOrderSet*;
// The structure already holds one entry, so a count of 3 adds two. The test for 0 keeps the
// unsigned `count - 1` from wrapping to a huge size.
constexpr std::size_t CbNewSSortOrderSet(ULONG count) {
  return sizeof(SSortOrderSet) + (count > 0 ? count - 1 : 0) * sizeof(SSortOrder);
}
