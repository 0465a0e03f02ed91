#include "Platform/FastFind/FastFindQuery.h"

#include <vector>

#include "Platform/FastFind/FastFindTokenizer.h"
#include "Platform/Win32/TextConversion.h"

namespace fastfind {

namespace {

bool IsBlank(char16_t ch) {
  return ch == u' ' || (ch >= u'\t' && ch <= u'\r') || ch == 0x00A0 || ch == 0x1680 ||
         (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
         ch == 0x205F || ch == 0x3000;
}

std::u16string Unescape(std::u16string_view word) {
  std::u16string text;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == u'\\') {
      if (++i == word.size()) break;
    }
    text += word[i];
  }
  return text;
}

// An FTS5 string: double quotes around, inner double quotes doubled. Inside it FTS5 only
// tokenizes; no character has a meaning of its own.
std::string QuoteWord(std::string_view word) {
  std::string quoted = "\"";
  for (char ch : word) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<std::string> TranslateQuery(std::u16string_view query) {
  enum class Op { None, And, Or };
  // An FTS5 string in which the index's tokenizer finds no token matches nothing at all.
  const IndexTokenizer tokenizer;
  std::string expression;
  Op pending = Op::None;
  int tokens = 0;
  size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && IsBlank(query[i])) ++i;
    const size_t start = i;
    while (i < query.size() && !IsBlank(query[i])) ++i;
    const std::u16string_view token = query.substr(start, i - start);
    if (token.empty()) break;
    if (token == u"AND" || token == u"+") {
      pending = Op::And;
      continue;
    }
    if (token == u"OR") {
      pending = Op::Or;
      continue;
    }
    const std::string word = platform::Utf16ToUtf8(Unescape(token));
    const int wordTokens = tokenizer.CountTokens(word, kMaxQueryTokens - tokens + 1);
    if (wordTokens == 0) continue;
    tokens += wordTokens;
    if (tokens > kMaxQueryTokens) return std::nullopt;
    if (!expression.empty()) expression += pending == Op::Or ? " OR " : " AND ";
    expression += QuoteWord(word);
    pending = Op::None;
  }
  return expression;
}

}  // namespace fastfind
