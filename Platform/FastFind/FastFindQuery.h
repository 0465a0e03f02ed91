// Translates the system's search query into an FTS5 MATCH expression. User text never becomes
// FTS5 or SQL syntax: every word is a quoted FTS5 string, and the expression is bound as a
// parameter. Part of the full-text index engine stand-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fastfind {

// The query's words are separated by blanks. "AND" and "+" join words that must all occur,
// "OR" words of which one must; words side by side are joined by AND. A backslash takes the next
// character literally ("\-" is a dash). Operators at the start or end are dropped; of several in
// a row the last counts. A word in which the index's tokenizer finds no letter or digit (a lone
// "\-", "–", "…", "©", an emoji) matches nothing and is left out with its operator. AND binds
// tighter than OR, as in FTS5. The result is UTF-8; empty when the query has no word to search for;
// nothing when its words hold more than kMaxQueryTokens tokens of the index: FTS5 reads the
// positions of every token in a document at once, so a query of thousands of common words
// would hold a copy of a long document's positions for each of them.
inline constexpr int kMaxQueryTokens = 256;
std::optional<std::string> TranslateQuery(std::u16string_view query);

}  // namespace fastfind
