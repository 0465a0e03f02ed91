#include "Platform/FastFind/FastFindQuery.h"

#include <vector>

#include "Platform/Win32/TextConversion.h"

namespace fastfind {

namespace {

bool IsBlank(char16_t ch) {
  return ch == u' ' || (ch >= u'\t' && ch <= u'\r') || ch == 0x00A0 || ch == 0x1680 ||
         (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
         ch == 0x205F || ch == 0x3000;
}

// Whether the tokenizer finds a token in the word: ASCII letters and digits, or any character
// beyond ASCII (letters of other scripts). ASCII punctuation alone gives no token, and an FTS5
// string without tokens would match nothing at all.
bool HasToken(std::u16string_view word) {
  for (char16_t ch : word)
    if ((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
        ch >= 0x80)
      return true;
  return false;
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
std::string QuoteWord(std::u16string_view word) {
  std::string quoted = "\"";
  for (char ch : platform::Utf16ToUtf8(word)) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::string TranslateQuery(std::u16string_view query) {
  enum class Op { None, And, Or };
  std::string expression;
  Op pending = Op::None;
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
    const std::u16string word = Unescape(token);
    if (!HasToken(word)) continue;
    if (!expression.empty()) expression += pending == Op::Or ? " OR " : " AND ";
    expression += QuoteWord(word);
    pending = Op::None;
  }
  return expression;
}

}  // namespace fastfind
