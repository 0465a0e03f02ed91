// The printf engine behind CString::Format. Forms: %d %i %u %o %x %X %c %C %s %S %f %F %e %E %g %G
// %a %A %p %n %%, flags '-' '+' ' ' '#' '0', width and precision (digits or '*'), and the length
// prefixes h hh l ll L I I32 I64 z j t w. As on Windows, %s is UTF-16 text and %S 8-bit text, but
// both accept either kind here, since the argument carries its own type. "l" means 32 bits as on
// Windows; an argument wider than its prefix still prints whole, so no value is cut silently.
// %n writes nothing. A missing argument prints nothing; extra arguments are ignored.
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::detail {

FormatArg MakeTextArg(const char16_t* text) {
  FormatArg arg;
  arg.kind = FormatArg::Kind::Text16;
  if (text) {
    arg.text16 = std::u16string_view(text, StrLen16(text));
  } else {
    arg.isNull = true;
  }
  return arg;
}

FormatArg MakeTextArg(const char* text) {
  FormatArg arg;
  arg.kind = FormatArg::Kind::Text8;
  if (text) {
    arg.text8 = std::string_view(text);
  } else {
    arg.isNull = true;
  }
  return arg;
}

FormatArg MakeTextArg(std::u16string_view text) {
  FormatArg arg;
  arg.kind = FormatArg::Kind::Text16;
  arg.text16 = text;
  return arg;
}

FormatArg MakeTextArg(std::string_view text) {
  FormatArg arg;
  arg.kind = FormatArg::Kind::Text8;
  arg.text8 = text;
  return arg;
}

namespace {

// Widths and precisions beyond this are format mistakes, not requests for megabytes of padding.
constexpr int kMaxWidth = 4096;

struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  int lengthBits = 0;  // 0: none or 32-bit prefix; 8, 16 or 64 when given
  char conversion = 0;
  bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

class Formatter {
 public:
  Formatter(const char16_t* format, const std::vector<FormatArg>& args)
      : m_format(format), m_args(args) {}

  std::u16string Run();

 private:
  const FormatArg& NextArg() {
    static const FormatArg kMissing;
    return m_next < m_args.size() ? m_args[m_next++] : kMissing;
  }
  int NextIntArg();
  bool ParseSpec(Spec& spec);
  void Emit(const Spec& spec, const FormatArg& arg);
  void EmitInteger(const Spec& spec, const FormatArg& arg);
  void EmitFloating(const Spec& spec, double value);
  void EmitText(const Spec& spec, std::u16string_view text);
  void EmitPointer(const Spec& spec, unsigned long long value);
  void EmitNarrow(const char* text) {
    for (; *text; ++text) m_out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  }

  const char16_t* m_format;
  const std::vector<FormatArg>& m_args;
  std::size_t m_next = 0;
  std::size_t m_pos = 0;
  std::u16string m_out;
};

int Clamp(long long value) {
  return static_cast<int>(value < -kMaxWidth ? -kMaxWidth
                                             : (value > kMaxWidth ? kMaxWidth : value));
}

int Formatter::NextIntArg() {
  const FormatArg& arg = NextArg();
  switch (arg.kind) {
    case FormatArg::Kind::Signed:
      return Clamp(arg.signedValue);
    case FormatArg::Kind::Unsigned:
      return Clamp(
          static_cast<long long>(std::min<unsigned long long>(arg.unsignedValue, kMaxWidth)));
    case FormatArg::Kind::Floating:
      return std::isfinite(arg.floatingValue)
                 ? Clamp(static_cast<long long>(
                       std::fmax(std::fmin(arg.floatingValue, kMaxWidth), -kMaxWidth)))
                 : 0;
    default:
      return 0;
  }
}

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// Parses the spec after '%'; m_pos is on the character after '%'. False when the text ends inside
// the spec.
bool Formatter::ParseSpec(Spec& spec) {
  const char16_t* f = m_format;
  while (f[m_pos] && std::u16string_view(u"-+ #0").find(f[m_pos]) != std::u16string_view::npos) {
    spec.flags += static_cast<char>(f[m_pos++]);
  }
  if (f[m_pos] == u'*') {
    ++m_pos;
    spec.width = NextIntArg();
    if (spec.width < 0) {
      spec.flags += '-';
      spec.width = -spec.width;
    }
  } else if (IsDigit(f[m_pos])) {
    long long width = 0;
    while (IsDigit(f[m_pos]))
      width = std::min<long long>(width * 10 + (f[m_pos++] - u'0'), kMaxWidth);
    spec.width = static_cast<int>(width);
  }
  if (f[m_pos] == u'.') {
    ++m_pos;
    if (f[m_pos] == u'*') {
      ++m_pos;
      spec.precision = NextIntArg();
      if (spec.precision < 0) spec.precision = -1;  // a negative precision is taken as omitted
    } else {
      long long precision = 0;
      while (IsDigit(f[m_pos])) {
        precision = std::min<long long>(precision * 10 + (f[m_pos++] - u'0'), kMaxWidth);
      }
      spec.precision = static_cast<int>(precision);
    }
  }
  std::u16string_view rest(f + m_pos);
  auto take = [&](std::u16string_view prefix, int bits) {
    if (rest.starts_with(prefix)) {
      m_pos += prefix.size();
      spec.lengthBits = bits;
      return true;
    }
    return false;
  };
  take(u"I64", 64) || take(u"I32", 0) || take(u"ll", 64) || take(u"hh", 8) || take(u"I", 64) ||
      take(u"z", 64) || take(u"j", 64) || take(u"t", 64) || take(u"l", 0) || take(u"L", 0) ||
      take(u"h", 16) || take(u"w", 0);
  if (!f[m_pos]) return false;
  char16_t conversion = f[m_pos++];
  spec.conversion = conversion < 0x80 ? static_cast<char>(conversion) : '?';
  return true;
}

std::u16string Formatter::Run() {
  if (!m_format) return m_out;
  while (m_format[m_pos]) {
    char16_t ch = m_format[m_pos];
    if (ch != u'%') {
      m_out += ch;
      ++m_pos;
      continue;
    }
    std::size_t start = m_pos++;
    if (m_format[m_pos] == u'%') {
      m_out += u'%';
      ++m_pos;
      continue;
    }
    Spec spec;
    if (!ParseSpec(spec)) {
      m_out.append(m_format + start, m_pos - start);
      break;
    }
    if (std::string_view("diuoxXcCsSfFeEgGaApn").find(spec.conversion) == std::string_view::npos) {
      // Not a form we know: show it as written rather than guess.
      m_out.append(m_format + start, m_pos - start);
      continue;
    }
    Emit(spec, NextArg());
  }
  return std::move(m_out);
}

std::u16string TextOf(const FormatArg& arg) {
  if (arg.isNull) return u"(null)";
  if (arg.kind == FormatArg::Kind::Text16) return std::u16string(arg.text16);
  return Utf8ToUtf16(arg.text8);
}

void Formatter::Emit(const Spec& spec, const FormatArg& arg) {
  using Kind = FormatArg::Kind;
  if (arg.kind == Kind::Missing) return;
  const bool isText = arg.kind == Kind::Text16 || arg.kind == Kind::Text8;
  switch (spec.conversion) {
    case 'n':
      return;
    case 's':
    case 'S':
      if (isText) return EmitText(spec, TextOf(arg));
      if (arg.kind == Kind::Floating)
        return EmitFloating(Spec{spec.flags, spec.width, -1, 0, 'g'}, arg.floatingValue);
      if (arg.kind == Kind::Pointer)
        return EmitPointer(spec, reinterpret_cast<std::uintptr_t>(arg.pointer));
      return EmitInteger(
          Spec{spec.flags, spec.width, -1, spec.lengthBits, arg.kind == Kind::Signed ? 'd' : 'u'},
          arg);
    case 'c':
    case 'C': {
      char16_t ch = 0;
      if (isText) {
        std::u16string text = TextOf(arg);
        ch = text.empty() ? u'\0' : text[0];
      } else if (arg.kind == Kind::Signed) {
        // An 8-bit char carries a byte; a wider value a UTF-16 code unit.
        ch = arg.size == 1 ? static_cast<unsigned char>(arg.signedValue)
                           : static_cast<char16_t>(arg.signedValue);
      } else if (arg.kind == Kind::Unsigned) {
        ch = static_cast<char16_t>(arg.unsignedValue);
      }
      if (ch == 0) return EmitText(spec, std::u16string_view());
      return EmitText(Spec{spec.flags, spec.width, -1, 0, 's'}, std::u16string_view(&ch, 1));
    }
    case 'p':
      if (isText) return EmitText(spec, TextOf(arg));
      if (arg.kind == Kind::Pointer)
        return EmitPointer(spec, reinterpret_cast<std::uintptr_t>(arg.pointer));
      if (arg.kind == Kind::Signed)
        return EmitPointer(spec, static_cast<unsigned long long>(arg.signedValue));
      if (arg.kind == Kind::Unsigned) return EmitPointer(spec, arg.unsignedValue);
      return EmitFloating(Spec{spec.flags, spec.width, -1, 0, 'g'}, arg.floatingValue);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (isText) return EmitText(Spec{spec.flags, spec.width, -1, 0, 's'}, TextOf(arg));
      if (arg.kind == Kind::Floating) return EmitFloating(spec, arg.floatingValue);
      if (arg.kind == Kind::Signed) return EmitFloating(spec, static_cast<double>(arg.signedValue));
      if (arg.kind == Kind::Unsigned)
        return EmitFloating(spec, static_cast<double>(arg.unsignedValue));
      return EmitPointer(spec, reinterpret_cast<std::uintptr_t>(arg.pointer));
    default:  // integer forms
      if (isText) return EmitText(Spec{spec.flags, spec.width, -1, 0, 's'}, TextOf(arg));
      return EmitInteger(spec, arg);
  }
}

void Formatter::EmitInteger(const Spec& spec, const FormatArg& arg) {
  using Kind = FormatArg::Kind;
  // The raw bits and their width, as the callee would have read them from the argument list.
  unsigned long long bits = 0;
  int width = 32;
  switch (arg.kind) {
    case Kind::Signed:
      bits = static_cast<unsigned long long>(arg.signedValue);
      width = std::max(32, arg.size * 8);
      break;
    case Kind::Unsigned:
      bits = arg.unsignedValue;
      width = std::max(32, arg.size * 8);
      break;
    case Kind::Floating: {
      double v = arg.floatingValue;
      bits = std::isfinite(v) && std::fabs(v) < 9.2e18
                 ? static_cast<unsigned long long>(static_cast<long long>(v))
                 : 0;
      width = 64;
      break;
    }
    case Kind::Pointer:
      bits = reinterpret_cast<std::uintptr_t>(arg.pointer);
      width = 64;
      break;
    default:
      return;
  }
  if (spec.lengthBits == 64) {
    // A narrower signed argument widens with its sign, as the promotion would.
    if (arg.kind == Kind::Signed) bits = static_cast<unsigned long long>(arg.signedValue);
    width = 64;
  } else if (spec.lengthBits == 16 || spec.lengthBits == 8) {
    width = spec.lengthBits;
  }
  const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
  unsigned long long mask = width >= 64 ? ~0ULL : ((1ULL << width) - 1);
  unsigned long long value = bits & mask;
  long long signedValue = static_cast<long long>(value);
  if (isSigned && width < 64 && (value >> (width - 1)) != 0) {
    signedValue = static_cast<long long>(value | ~mask);
  }
  std::string narrow = "%" + spec.flags;
  if (spec.width >= 0) narrow += std::to_string(spec.width);
  if (spec.precision >= 0) {
    narrow += '.';
    narrow += std::to_string(spec.precision);
  }
  narrow += "ll";
  narrow += spec.conversion;
  char buffer[kMaxWidth + 64];
  if (isSigned) {
    std::snprintf(buffer, sizeof buffer, narrow.c_str(), signedValue);
  } else {
    std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
  }
  EmitNarrow(buffer);
}

void Formatter::EmitFloating(const Spec& spec, double value) {
  std::string narrow = "%" + spec.flags;
  if (spec.width >= 0) narrow += std::to_string(spec.width);
  if (spec.precision >= 0) {
    narrow += '.';
    narrow += std::to_string(spec.precision);
  }
  narrow += spec.conversion;
  // %f of 1e308 has 309 digits before the point; size the buffer for the worst case.
  char buffer[kMaxWidth + 400];
  std::snprintf(buffer, sizeof buffer, narrow.c_str(), value);
  EmitNarrow(buffer);
}

void Formatter::EmitPointer(const Spec& spec, unsigned long long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)), value);
  EmitText(Spec{spec.flags, spec.width, -1, 0, 's'}, Utf8ToUtf16(digits));
}

void Formatter::EmitText(const Spec& spec, std::u16string_view text) {
  if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) {
    text = text.substr(0, static_cast<std::size_t>(spec.precision));
  }
  std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > text.size()
                        ? spec.width - text.size()
                        : 0;
  if (spec.leftAlign()) {
    m_out += text;
    m_out.append(pad, u' ');
  } else {
    m_out.append(pad, u' ');
    m_out += text;
  }
}

}  // namespace

std::u16string FormatText(const char16_t* format, const std::vector<FormatArg>& args) {
  return Formatter(format, args).Run();
}

}  // namespace platform::detail
