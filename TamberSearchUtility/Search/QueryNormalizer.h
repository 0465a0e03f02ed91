// The search page's query text turned into a query of the full-text index: upper case, the first
// "FROM:" and "TO:" parts taken out as sender and recipient filters (their words stay in the
// query), dashes escaped, and " AND " put between words that no operator joins.
//
// "FROM:" and "TO:" count only at the start of a word (at the start of the query or behind a
// blank), so a word that merely contains them ("MAILTO:ANN") stays an ordinary word.
#pragma once

#include "Platform/Win32/CString.h"

struct NORMALIZED_QUERY {
  CString strQuery;       // for the index engine
  CString strFromFilter;  // the first word behind "FROM:", upper case; empty when none
  CString strToFilter;    // the first word behind "TO:"; empty when none
};

NORMALIZED_QUERY NormalizeQuery(const CString& strTyped);
