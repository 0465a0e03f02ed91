/*
 * Implements a UTF-16 text value on top of one std::u16string. Zero-terminated arguments are read
 * through View, which turns null into empty text, and int positions and counts are brought into
 * range before they are cast to an unsigned size. Left and Right go through Mid, the two-sided
 * trims chain the one-sided ones, and the mixed forms of + build on +=. Code that fills the text
 * through GetBuffer must call ReleaseBuffer afterwards to set the real length.
 */
#include "Platform/Win32/CString.h"

#include <algorithm>

#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace {

// The view borrows the caller's text and ends at its first zero, so it is good only while that
// buffer stays unchanged.
std::u16string_view View(const char16_t* text) {
  return text ? std::u16string_view(text, platform::StrLen16(text)) : std::u16string_view();
}

// The range ends at U+200A, so the zero-width space U+200B is not trimmed.
bool IsWhiteSpace(char16_t ch) {
  return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || ch == 0x85 || ch == 0xA0 || ch == 0x1680 ||
         (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
         ch == 0x205F || ch == 0x3000;
}

// Reduces a comparison result of any size to -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

CString::CString(const char16_t* text) : m_str(View(text)) {}

// Copies exactly length units, zeros included, so the caller must have that many readable; null or
// a length below 1 gives empty text.
CString::CString(const char16_t* text, int length) {
  if (text && length > 0) m_str.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char16_t ch, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char16_t* text) {
  // The source may point into this text: build first, then take it over.
  std::u16string copy(View(text));
  m_str.swap(copy);
  return *this;
}

CString& CString::operator=(const std::u16string& text) {
  m_str = text;
  return *this;
}

// The view may refer to this very text, so it is copied before the old buffer is given up.
CString& CString::operator=(std::u16string_view text) {
  std::u16string copy(text);
  m_str.swap(copy);
  return *this;
}

CString& CString::operator=(char16_t ch) {
  m_str.assign(1, ch);
  return *this;
}

// The index equal to the length is already out of range and gives 0, like the terminator of a C
// string.
char16_t CString::GetAt(int index) const {
  return (index >= 0 && index < GetLength()) ? m_str[static_cast<std::size_t>(index)] : u'\0';
}

void CString::SetAt(int index, char16_t ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text) {
  m_str += text.m_str;
  return *this;
}

CString& CString::operator+=(const char16_t* text) {
  std::u16string_view view = View(text);
  // Appending a part of itself must not read a buffer that the append reallocates.
  if (!view.empty() && view.data() >= m_str.data() && view.data() <= m_str.data() + m_str.size()) {
    // The temporary copy keeps the source alive while m_str grows.
    m_str += std::u16string(view);
  } else {
    m_str += view;
  }
  return *this;
}

CString& CString::operator+=(char16_t ch) {
  m_str += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }

CString operator+(const CString& a, const char16_t* b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const char16_t* a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, char16_t b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(char16_t a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

// The argument ends at its first zero but this text counts in full, so a text with a zero inside
// compares greater than its part before that zero.
int CString::Compare(const char16_t* text) const { return Sign(m_str.compare(View(text))); }

// Folding to lower case also decides the order: "a_" sorts before "AB" because '_' (0x5F) is below
// 'b' (0x62). If the common part is equal, the shorter text comes first: "ab" against "ABC" gives
// -1.
int CString::CompareNoCase(const char16_t* text) const {
  std::u16string_view other = View(text);
  std::size_t common = std::min(m_str.size(), other.size());
  for (std::size_t i = 0; i < common; ++i) {
    char16_t a = platform::ToLower16(m_str[i]);
    char16_t b = platform::ToLower16(other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return Sign(static_cast<int>(m_str.size() > other.size()) -
              static_cast<int>(m_str.size() < other.size()));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// The count is limited to what remains after first, which avoids adding two ints that could
// overflow. Mid(3, 10) of "hello" becomes first 3, count 2 and gives "lo".
CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

// The count is clamped first, so the start position cannot be negative: Right(9) of "abc" is the
// whole text.
CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

int CString::Find(char16_t ch, int start) const {
  start = std::max(start, 0);
  if (start >= GetLength()) return -1;
  auto pos = m_str.find(ch, static_cast<std::size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char16_t* sub, int start) const {
  if (!sub) return -1;
  start = std::max(start, 0);
  // A start equal to the length is allowed here, unlike in the single-character search, so an
  // empty sub is found at the very end: position 3 in "abc".
  if (start > GetLength()) return -1;
  auto pos = m_str.find(View(sub), static_cast<std::size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char16_t ch) const {
  auto pos = m_str.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char16_t* set) const {
  std::u16string_view chars = View(set);
  if (chars.empty()) return -1;
  auto pos = m_str.find_first_of(chars);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

// The mapping is one unit to one unit, so the length stays the same. Lowering again need not
// restore the text: final sigma U+03C2 becomes U+03A3, which lowers to U+03C3.
CString& CString::MakeUpper() {
  for (auto& ch : m_str) ch = platform::ToUpper16(ch);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& ch : m_str) ch = platform::ToLower16(ch);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

namespace {

template <typename Pred>
void TrimLeftIf(std::u16string& text, Pred pred) {
  auto it = std::find_if_not(text.begin(), text.end(), pred);
  text.erase(text.begin(), it);
}

template <typename Pred>
void TrimRightIf(std::u16string& text, Pred pred) {
  auto it = std::find_if_not(text.rbegin(), text.rend(), pred);
  // The base of a reverse iterator is the position just after the unit it refers to. For "ab  "
  // the search stops at 'b', base is index 2, and the two blanks go; if everything matches, base
  // is the beginning and the text becomes empty.
  text.erase(it.base(), text.end());
}

// A null or empty set matches nothing, so trimming with it leaves the text as it is.
auto InSet(const char16_t* set) {
  return [chars = View(set)](char16_t ch) { return chars.find(ch) != std::u16string_view::npos; };
}

auto Is(char16_t target) {
  return [target](char16_t ch) { return ch == target; };
}

}  // namespace

// Cutting the right end first leaves fewer units to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() {
  TrimLeftIf(m_str, IsWhiteSpace);
  return *this;
}
CString& CString::TrimRight() {
  TrimRightIf(m_str, IsWhiteSpace);
  return *this;
}
CString& CString::Trim(char16_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::TrimLeft(char16_t ch) {
  TrimLeftIf(m_str, Is(ch));
  return *this;
}
CString& CString::TrimRight(char16_t ch) {
  TrimRightIf(m_str, Is(ch));
  return *this;
}
CString& CString::Trim(const char16_t* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft(const char16_t* set) {
  TrimLeftIf(m_str, InSet(set));
  return *this;
}
CString& CString::TrimRight(const char16_t* set) {
  TrimRightIf(m_str, InSet(set));
  return *this;
}

// Both arguments are copied because they may point into this text. The result is built apart and
// the search resumes after each hit, so inserted text is not searched again: replacing "aa" by "a"
// in "aaa" gives "aa" and a count of 1.
int CString::Replace(const char16_t* oldText, const char16_t* newText) {
  std::u16string from(View(oldText));
  std::u16string to(View(newText));
  // An empty search text would match at every position without moving forward, and the loop would
  // not end.
  if (from.empty()) return 0;
  std::u16string result;
  int count = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = m_str.find(from, pos);
    if (hit == std::u16string::npos) break;
    result.append(m_str, pos, hit - pos);
    result += to;
    pos = hit + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(m_str, pos, std::u16string::npos);
  m_str.swap(result);
  return count;
}

int CString::Replace(char16_t oldCh, char16_t newCh) {
  int count = 0;
  for (auto& ch : m_str) {
    if (ch == oldCh) {
      ch = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Remove(char16_t ch) {
  auto before = m_str.size();
  std::erase(m_str, ch);
  return static_cast<int>(before - m_str.size());
}

// An index past the end appends and a negative one inserts at the front. The copy is needed
// because text may point into the buffer being shifted.
int CString::Insert(int index, const char16_t* text) {
  index = std::clamp(index, 0, GetLength());
  std::u16string copy(View(text));
  m_str.insert(static_cast<std::size_t>(index), copy);
  return GetLength();
}

int CString::Insert(int index, char16_t ch) {
  index = std::clamp(index, 0, GetLength());
  m_str.insert(static_cast<std::size_t>(index), 1, ch);
  return GetLength();
}

// A negative index becomes 0 without shortening the count: Delete(-2, 3) on "hello" removes "hel"
// and returns 2.
int CString::Delete(int index, int count) {
  index = std::max(index, 0);
  if (index < GetLength() && count > 0) {
    count = std::min(count, GetLength() - index);
    m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  return GetLength();
}

// The caller begins with start at 0 and passes the same variable back until it is -1. With "a,,b"
// and "," the calls give "a" with start 2, then "b" with start 5, then an empty text with start
// -1; runs of delimiters yield no empty tokens.
CString CString::Tokenize(const char16_t* tokens, int& start) const {
  if (start < 0 || start > GetLength()) {
    start = -1;
    return CString();
  }
  std::u16string_view delimiters = View(tokens);
  if (delimiters.empty()) {
    // No delimiters: the rest is one token, and the next call ends the walk.
    if (start == GetLength()) {
      start = -1;
      return CString();
    }
    CString rest = Mid(start);
    start = GetLength() + 1;
    return rest;
  }
  std::size_t from = m_str.find_first_not_of(delimiters, static_cast<std::size_t>(start));
  if (from == std::u16string::npos) {
    start = -1;
    return CString();
  }
  std::size_t to = m_str.find_first_of(delimiters, from);
  if (to == std::u16string::npos) to = m_str.size();
  // For a last token this is one past the length, so the token is still returned with a valid
  // start and only the next call reports the end.
  start = static_cast<int>(to) + 1;
  return CString(m_str.substr(from, to - from));
}

// An empty set gives empty text here, while SpanExcluding then returns the whole text.
CString CString::SpanIncluding(const char16_t* set) const {
  std::u16string_view chars = View(set);
  if (chars.empty()) return CString();
  auto end = m_str.find_first_not_of(chars);
  return Left(end == std::u16string::npos ? GetLength() : static_cast<int>(end));
}

// Leading members of the set are not skipped, unlike in Tokenize: "=x" with "=" gives empty text,
// and "k=v" gives "k".
CString CString::SpanExcluding(const char16_t* set) const {
  std::u16string_view chars = View(set);
  if (chars.empty()) return *this;
  auto end = m_str.find_first_of(chars);
  return Left(end == std::u16string::npos ? GetLength() : static_cast<int>(end));
}

// The added units are zeros and count towards GetLength until ReleaseBuffer is called. After
// GetBuffer(10) on "abc" the length is 10; if "hi" and a zero are written, ReleaseBuffer() cuts it
// to 2. The pointer holds only until the text is next changed.
char16_t* CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength), u'\0');
  return m_str.data();
}

// Also shortens the text when length is smaller, which GetBuffer does not do.
char16_t* CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<std::size_t>(std::max(length, 0)), u'\0');
  return m_str.data();
}

// Can only shorten: without a zero inside, or with newLength at or above the current length, the
// text stays as it is.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    auto zero = m_str.find(u'\0');
    if (zero != std::u16string::npos) m_str.resize(zero);
  } else if (newLength < GetLength()) {
    m_str.resize(static_cast<std::size_t>(newLength));
  }
}

std::string CString::ToUtf8() const { return platform::Utf16ToUtf8(m_str); }

CString CString::FromUtf8(std::string_view text) { return CString(platform::Utf8ToUtf16(text)); }
