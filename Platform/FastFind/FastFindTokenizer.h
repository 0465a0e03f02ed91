// The word splitting of the full-text index, asked for the words of a query: a query word in
// which the index's tokenizer finds no token ("–", "…", "©", an emoji) would turn an AND query
// into no hits at all, so the query translation leaves such words out. Part of the full-text
// index engine stand-in. One object per thread.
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

  // True when the index would find at least one token in the UTF-8 text. When the tokenizer
  // could not be set up, every text counts as having one (the word is then searched as before).
  bool HasToken(std::string_view text) const;

 private:
  SqliteHandle m_db;
  fts5_tokenizer m_functions{};           // SQLite's functions of the tokenizer
  Fts5Tokenizer* m_pTokenizer = nullptr;  // null when the set-up failed
};

}  // namespace fastfind
