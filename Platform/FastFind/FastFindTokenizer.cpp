/*
 * Counts the tokens FTS5 finds in a text, using the tokenizer name and arguments shared with the
 * index. The constructor opens an in-memory database to reach the FTS5 interface and creates the
 * tokenizer there; CountTokens runs it with a callback that counts and can stop early.
 */
#include "Platform/FastFind/FastFindTokenizer.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "Platform/FastFind/FastFindIndexFile.h"

namespace fastfind {

namespace {

// The FTS5 interface of a connection, the way SQLite's documentation asks for it.
fts5_api* Fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &raw, nullptr) != SQLITE_OK) return nullptr;
  StatementHandle statement(raw);
  // FTS5 writes its interface pointer into api through this binding, which it accepts only under
  // this exact type name; otherwise api stays null, which the caller tests.
  sqlite3_bind_pointer(statement.get(), 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(statement.get());
  return api;
}

struct TokenCount {
  int counted = 0;
  int atMost = 1;
};

// With atMost 3, the first two tokens answer OK and the third DONE, so a result equal to atMost
// means "at least that many".
int CountToken(void* context, int, const char*, int, int, int) {
  auto* count = static_cast<TokenCount*>(context);
  return ++count->counted < count->atMost ? SQLITE_OK : SQLITE_DONE;  // DONE stops the tokenizer
}

}  // namespace

IndexTokenizer::IndexTokenizer() {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Taken over before rc is tested, because a failed open can still return a handle that must be
  // closed.
  m_db.reset(raw);
  if (rc != SQLITE_OK) return;
  fts5_api* api = Fts5Api(m_db.get());
  if (!api) return;
  void* userData = nullptr;
  if (api->xFindTokenizer(api, kTokenizerName, &userData, &m_functions) != SQLITE_OK) return;
  Fts5Tokenizer* tokenizer = nullptr;
  std::array<const char*, kTokenizerArgumentCount> arguments{};  // SQLite takes them unconst
  std::copy(std::begin(kTokenizerArguments), std::end(kTokenizerArguments), arguments.begin());
  if (m_functions.xCreate(userData, arguments.data(), kTokenizerArgumentCount, &tokenizer) ==
      SQLITE_OK) {
    m_pTokenizer = tokenizer;
  }
}

IndexTokenizer::~IndexTokenizer() {
  // Runs before the members are destroyed, so the connection is still open when the tokenizer
  // goes.
  if (m_pTokenizer) m_functions.xDelete(m_pTokenizer);
}

int IndexTokenizer::CountTokens(std::string_view text, int atMost) const {
  // Without a tokenizer a word counts as one token, since TranslateQuery would drop it at 0.
  if (!m_pTokenizer) return 1;
  TokenCount count;
  count.atMost = std::max(atMost, 1);
  const int rc = m_functions.xTokenize(m_pTokenizer, &count, FTS5_TOKENIZE_QUERY, text.data(),
                                       static_cast<int>(text.size()), CountToken);
  // A tokenizer error likewise reports at least 1, keeping the word in the query.
  if (rc != SQLITE_OK && rc != SQLITE_DONE) return std::max(count.counted, 1);
  return count.counted;
}

}  // namespace fastfind
