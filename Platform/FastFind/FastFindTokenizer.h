// The word splitting of the full-text index, asked for the words of a query: a query word in
// which the index's tokenizer finds no token ("–", "…", "©", an emoji) would turn an AND query
// into no hits at all, so the query translation leaves such words out, and counts the tokens of
// the others to bound the query. Part of the full-text index engine stand-in. One object per
// thread.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "Platform/FastFind/SqliteHandles.h"

namespace fastfind {

class IndexTokenizer {
 public:
  // Sets up SQLite's own tokenizer with the index's options on a private in-memory connection.
  IndexTokenizer();
  ~IndexTokenizer();
  IndexTokenizer(const IndexTokenizer&) = delete;
  IndexTokenizer& operator=(const IndexTokenizer&) = delete;

  // How many tokens the index would find in the UTF-8 text, counted up to |atMost| (at least 1)
  // and no further. When the tokenizer could not be set up or fails on the text, the text
  // counts as one token (the word is then searched as it is).
  int CountTokens(std::string_view text, int atMost) const;

 private:
  SqliteHandle m_db;
  fts5_tokenizer m_functions{};           // SQLite's functions of the tokenizer
  Fts5Tokenizer* m_pTokenizer = nullptr;  // null when the set-up failed
};

}  // namespace fastfind
