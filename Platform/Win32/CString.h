// Stands in for the MFC/ATL text class CString (the UTF-16 form, CStringW): a value type over
// std::u16string with the members the system calls, and a printf-like Format of our own. Indexes
// and lengths are int counts of UTF-16 code units; out-of-range arguments clamp as MFC's do instead
// of asserting. Format is type-safe (a template over its arguments, not C varargs): a mismatched
// argument prints its value in the nearest sensible form and never reads past what was passed.
// Casing covers ASCII, Latin-1, Latin Extended-A, Latin Extended Additional, Greek and Cyrillic
// (simple one-to-one mappings); other characters keep their case. No locale, no resource strings,
// no 8-bit CStringA, no reference-counted sharing of buffers.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::detail {

// One Format argument, captured by value or by view; views live as long as the Format call.
struct FormatArg {
  enum class Kind { Signed, Unsigned, Floating, Text16, Text8, Pointer, Missing };
  Kind kind = Kind::Missing;
  int size = 0;  // bytes of the original integer type
  long long signedValue = 0;
  unsigned long long unsignedValue = 0;
  double floatingValue = 0;
  std::u16string_view text16;
  std::string_view text8;
  const void* pointer = nullptr;
  bool isNull = false;  // a null text pointer
};

FormatArg MakeTextArg(const char16_t* text);
FormatArg MakeTextArg(const char* text);
FormatArg MakeTextArg(std::u16string_view text);
FormatArg MakeTextArg(std::string_view text);

template <typename T>
FormatArg MakeFormatArg(const T& value);

// Formats |format| with |args| into a new text.
std::u16string FormatText(const char16_t* format, const std::vector<FormatArg>& args);

}  // namespace platform::detail

class CString {
 public:
  CString() = default;
  CString(const char16_t* text);  // null is the empty text
  CString(const char16_t* text, int length);
  CString(const std::u16string& text) : m_str(text) {}
  CString(std::u16string&& text) : m_str(std::move(text)) {}
  CString(std::u16string_view text) : m_str(text) {}
  CString(char16_t ch, int repeat = 1);

  CString& operator=(const char16_t* text);
  CString& operator=(const std::u16string& text);
  CString& operator=(std::u16string_view text);
  CString& operator=(char16_t ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  operator const char16_t*() const { return m_str.c_str(); }
  const char16_t* GetString() const { return m_str.c_str(); }
  const std::u16string& str() const { return m_str; }

  // Out-of-range reads give 0; out-of-range writes are ignored.
  char16_t GetAt(int index) const;
  void SetAt(int index, char16_t ch);
  char16_t operator[](int index) const { return GetAt(index); }

  CString& operator+=(const CString& text);
  CString& operator+=(const char16_t* text);
  CString& operator+=(char16_t ch);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char16_t* b);
  friend CString operator+(const char16_t* a, const CString& b);
  friend CString operator+(const CString& a, char16_t b);
  friend CString operator+(char16_t a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char16_t* b) { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
    return a.m_str <=> b.m_str;
  }
  friend std::strong_ordering operator<=>(const CString& a, const char16_t* b) {
    return a.Compare(b) <=> 0;
  }

  // Ordinal comparison by code unit: negative, 0 or positive. A null text is empty.
  int Compare(const char16_t* text) const;
  // As Compare after folding both texts to lower case.
  int CompareNoCase(const char16_t* text) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;

  // -1 when not found. A start beyond the text finds nothing; a negative start is 0.
  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  int FindOneOf(const char16_t* set) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // White space is the ASCII set (space, \t \n \v \f \r) plus the Unicode space separators.
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(char16_t ch);
  CString& TrimLeft(char16_t ch);
  CString& TrimRight(char16_t ch);
  CString& Trim(const char16_t* set);
  CString& TrimLeft(const char16_t* set);
  CString& TrimRight(const char16_t* set);

  // Each returns the number of replacements or removals made.
  int Replace(const char16_t* oldText, const char16_t* newText);
  int Replace(char16_t oldCh, char16_t newCh);
  int Remove(char16_t ch);
  // Each returns the new length.
  int Insert(int index, const char16_t* text);
  int Insert(int index, char16_t ch);
  int Delete(int index, int count = 1);

  // The next token after |start|, skipping leading delimiters; |start| moves past the token and
  // becomes -1 (with an empty result) once no token is left.
  CString Tokenize(const char16_t* tokens, int& start) const;
  CString SpanIncluding(const char16_t* set) const;
  CString SpanExcluding(const char16_t* set) const;

  // Direct access for C-style fillers. GetBuffer keeps the text and grows it to at least
  // |minLength|; ReleaseBuffer(-1) cuts at the first zero, ReleaseBuffer(n) at n (clamped).
  char16_t* GetBuffer(int minLength = 0);
  char16_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // printf-like formatting of UTF-16 text; see platform::detail::FormatText for the forms.
  template <typename... Args>
  void Format(const char16_t* format, const Args&... args) {
    m_str = platform::detail::FormatText(
        format, std::vector<platform::detail::FormatArg>{platform::detail::MakeFormatArg(args)...});
  }
  template <typename... Args>
  void AppendFormat(const char16_t* format, const Args&... args) {
    m_str += platform::detail::FormatText(
        format, std::vector<platform::detail::FormatArg>{platform::detail::MakeFormatArg(args)...});
  }

  // UTF-8 forms; invalid input becomes U+FFFD.
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view text);

 private:
  std::u16string m_str;
};

template <>
struct std::hash<CString> {
  std::size_t operator()(const CString& text) const noexcept {
    return std::hash<std::u16string>{}(text.str());
  }
};

namespace platform::detail {

template <typename T>
FormatArg MakeFormatArg(const T& value) {
  using D = std::decay_t<T>;
  FormatArg arg;
  if constexpr (std::is_same_v<D, CString>) {
    return MakeTextArg(std::u16string_view(value.str()));
  } else if constexpr (std::is_same_v<D, std::u16string> ||
                       std::is_same_v<D, std::u16string_view>) {
    return MakeTextArg(std::u16string_view(value));
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return MakeTextArg(std::string_view(value));
  } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
    return MakeTextArg(static_cast<const char16_t*>(value));
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return MakeTextArg(static_cast<const char*>(value));
  } else if constexpr (std::is_same_v<D, bool>) {
    arg.kind = FormatArg::Kind::Signed;
    arg.size = sizeof(int);
    arg.signedValue = value ? 1 : 0;
  } else if constexpr (std::is_enum_v<D>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    arg.kind = FormatArg::Kind::Signed;
    arg.size = sizeof(D);
    arg.signedValue = static_cast<long long>(value);
  } else if constexpr (std::is_integral_v<D>) {
    arg.kind = FormatArg::Kind::Unsigned;
    arg.size = sizeof(D);
    arg.unsignedValue = static_cast<unsigned long long>(value);
  } else if constexpr (std::is_floating_point_v<D>) {
    arg.kind = FormatArg::Kind::Floating;
    arg.floatingValue = static_cast<double>(value);
  } else if constexpr (std::is_null_pointer_v<D>) {
    arg.kind = FormatArg::Kind::Pointer;
  } else if constexpr (std::is_pointer_v<D>) {
    arg.kind = FormatArg::Kind::Pointer;
    arg.pointer = reinterpret_cast<const void*>(value);
  } else {
    static_assert(std::is_pointer_v<D>, "CString::Format: unsupported argument type");
  }
  return arg;
}

}  // namespace platform::detail
