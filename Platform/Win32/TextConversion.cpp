/*
 * Converts between UTF-8 and UTF-16 through single code points. One walker per direction does the
 * work, and its strict flag decides whether malformed input fails the conversion or becomes
 * U+FFFD. The platform functions wrap these walkers, and the two Windows-style functions add
 * argument checks, the size query and the last error on top.
 */
#include "Platform/Win32/TextConversion.h"

#include <cstring>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// The caller must pass a valid code point, as nothing is checked here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The 20 bits left after the subtraction are split in two halves: U+1F600 leaves 0xF600, which
    // gives D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Walks UTF-16; returns false at the first lone surrogate when strict.
bool EncodeUtf8(std::u16string_view text, std::string& out, bool strict) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds check comes before the look at the next unit, so a high surrogate at the end of
    // the text counts as lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // What was converted so far stays in the output; the strict wrapper discards it.
      if (strict) return false;
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return true;
}

// Walks UTF-8; each maximal invalid subpart becomes one U+FFFD, or fails when strict.
bool DecodeUtf8(std::string_view text, std::u16string& out, bool strict) {
  // Enough for the whole result, since no byte yields more than one UTF-16 unit.
  out.reserve(out.size() + text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; anything below it is an overlong form and is
    // refused.
    char32_t lowest = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF, so
    // they fall to the last branch along with stray continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F, lowest = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F, lowest = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07, lowest = 0x10000;
    } else {
      if (strict) return false;
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool bad = false;
    for (int k = 0; k < need; ++k, ++j) {
      // The byte that breaks a sequence is not consumed: E2 82 41 gives one U+FFFD and then "A".
      if (j >= n || (p[j] & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (p[j] & 0x3F);
    }
    if (!bad && (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) bad = true;
    if (bad) {
      if (strict) return false;
      out.push_back(static_cast<char16_t>(kReplacement));
      // Resume after the lead byte and any continuation bytes it consumed before the fault.
      std::size_t k = i + 1;
      while (k < j && k < n && (p[k] & 0xC0) == 0x80) ++k;
      i = (k > i + 1) ? k : i + 1;
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return true;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, out, false);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  DecodeUtf8(text, out, false);
  return out;
}

std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text) {
  std::string out;
  if (!EncodeUtf8(text, out, true)) return std::nullopt;
  return out;
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text) {
  std::u16string out;
  if (!DecodeUtf8(text, out, true)) return std::nullopt;
  return out;
}

// Counts units, not characters, and takes null as empty.
std::size_t StrLen16(const char16_t* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace platform

// Both code pages are treated as UTF-8. The result is a count of bytes, and 0 means failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR target,
                        int targetSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if ((codePage != CP_ACP && codePage != CP_UTF8) || !source || targetSize < 0 || defaultChar ||
      usedDefaultChar || sourceLength == 0 || sourceLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted and counted too, so "Hi" gives 3; with an explicit length
  // the output gets no terminator unless the source range holds one.
  std::size_t length =
      sourceLength == -1 ? platform::StrLen16(source) + 1 : static_cast<std::size_t>(sourceLength);
  std::u16string_view view(source, length);
  std::string bytes;
  if (flags & WC_ERR_INVALID_CHARS) {
    auto strict = platform::Utf16ToUtf8Strict(view);
    if (!strict) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    bytes = std::move(*strict);
  } else {
    bytes = platform::Utf16ToUtf8(view);
  }
  // A target size of 0 asks for the needed size, so the target may be null here.
  if (targetSize == 0) return static_cast<int>(bytes.size());
  // The full result is checked before copying, so a target that is too small is left untouched.
  if (bytes.size() > static_cast<std::size_t>(targetSize) || !target) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(target, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// Mirrors WideCharToMultiByte, but the target size and the result count UTF-16 units: the four
// bytes of U+1F600 give 2.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR target,
                        int targetSize) {
  if ((codePage != CP_ACP && codePage != CP_UTF8) || !source || targetSize < 0 ||
      sourceLength == 0 || sourceLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t length =
      sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
  std::string_view view(source, length);
  std::u16string text;
  // Without this flag malformed bytes do not fail the call but arrive as U+FFFD.
  if (flags & MB_ERR_INVALID_CHARS) {
    auto strict = platform::Utf8ToUtf16Strict(view);
    if (!strict) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    text = std::move(*strict);
  } else {
    text = platform::Utf8ToUtf16(view);
  }
  if (targetSize == 0) return static_cast<int>(text.size());
  if (text.size() > static_cast<std::size_t>(targetSize) || !target) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // memcpy takes bytes, hence the scaling of the unit count.
  std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
  return static_cast<int>(text.size());
}
