// What an archive folder already holds, asked before the archiving run gives it a new identity,
// a new key or clear-text messages: rows in its numbered databases, secured rows among them.
//
// A database that exists but cannot be read answers "unknown": the callers treat that as
// holding rows, since a guess of "empty" would let them replace what makes the rows findable or
// readable. A file of no bytes (a creation cut off before its tables) holds nothing.
//
// Reads the files only; safe on any thread, no state.
#pragma once

#include "Platform/Win32/CString.h"

class CArchiveHoldings {
 public:
  enum class Answer { None, Some, Unknown };

  // Whether any numbered database in |strArchiveLocation|\Data holds a row (with
  // |bSecuredOnly|: a row flagged secured). Unknown as soon as one file cannot be read.
  static Answer Rows(const CString& strArchiveLocation, bool bSecuredOnly);
};
