// Evaluation of MAPI restrictions (MapiRestriction.h) against one row's properties, as the
// folder-based store's tables apply them. Supported: RES_AND, RES_OR, RES_NOT, RES_PROPERTY (every
// relation on PT_UNICODE, PT_STRING8, PT_BOOLEAN, PT_LONG, PT_I2, PT_I8, PT_SYSTIME; RELOP_EQ and
// RELOP_NE on PT_BINARY), RES_EXIST, RES_BITMASK and RES_CONTENT (full string, substring, prefix,
// with or without FL_IGNORECASE). Strings compare without regard to case in RES_PROPERTY, as
// the mail client's stores compare them. A row without the property fails every relation but
// RELOP_NE, which it passes (the folder walk relies on unstamped messages passing "not equal").
#pragma once

#include "Platform/Mapi/MapiRestriction.h"
#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

// S_OK for a restriction tree the evaluator handles, MAPI_E_TOO_COMPLEX otherwise,
// MAPI_E_INVALID_PARAMETER for null pointers where values are needed.
HRESULT CheckRestriction(const SRestriction& restriction);
// True when `row` satisfies `restriction` (which CheckRestriction accepted).
bool MatchesRestriction(const SRestriction& restriction, const PropertyMap& row);
// The order of two rows on one sort column `tag`: <0, 0 or >0 as `a` comes before, with or after
// `b`. A row without the value comes first; values compare in the tag's type as RES_PROPERTY
// compares them (strings without regard to case); values that do not convert, and types that
// have no order here (PT_BINARY and those RES_PROPERTY refuses), compare equal.
int CompareColumn(ULONG tag, const PropertyMap& a, const PropertyMap& b);

}  // namespace platform::mapi
