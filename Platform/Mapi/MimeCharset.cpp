/*
 * Turns bytes in a named charset into UTF-16 and charset names into Windows code page numbers.
 * Decoding goes through UTF-8: iconv converts the bytes, bad input becomes replacement characters,
 * and the UTF-8 result is widened. If the name is empty or iconv does not know it, strict UTF-8 is
 * tried and then Windows-1252, so some text is returned in either case. The code page lookup works
 * on the name alone and shares no state with decoding.
 */
#include "Platform/Mapi/MimeCharset.h"

#include <cerrno>
#include <charconv>

#include "Platform/Mapi/GMimeSupport.h"
#include "Platform/Mapi/Windows1252.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The whole rest must be a number that fits 32 bits: "windows-1252" after "windows-" gives 1252,
// while "cp" alone or "cp1252x" gives nullopt.
std::optional<std::uint32_t> NumberAfter(std::string_view text, std::string_view prefix) {
  if (!StartsWith(text, prefix)) return std::nullopt;
  std::uint32_t number = 0;
  auto rest = text.substr(prefix.size());
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return number;
}

// Converts with iconv, replacing what cannot be read instead of stopping at it.
std::optional<std::string> ConvertToUtf8(std::span<const std::uint8_t> bytes, const char* charset) {
  iconv_t cd = g_mime_iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  char buffer[4096];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t inLeft = bytes.size();
  while (true) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // With the input used up, a null input makes iconv write out any pending shift state; the loop
    // ends once that call adds nothing.
    std::size_t done = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                              : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (done != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) {
        // Flushed the shift state as well: finished.
        if (outPtr == buffer) break;
        continue;
      }
      continue;
    }
    // The buffer was full; its content is already appended, so the next round continues with an
    // empty one.
    if (errno == E2BIG) continue;
    out += kReplacementUtf8;
    if (errno == EILSEQ && inLeft > 0) {
      // Skips a single byte per replacement, so reading resumes at the earliest byte that may be
      // valid again.
      ++in;
      --inLeft;
      continue;
    }
    break;  // EINVAL: a sequence cut off at the end
  }
  g_mime_iconv_close(cd);
  return out;
}

}  // namespace

std::u16string DecodeCharset(std::span<const std::uint8_t> bytes, std::string_view charset) {
  EnsureGMimeStarted();
  std::string name(charset);
  if (!name.empty()) {
    if (auto utf8 = ConvertToUtf8(bytes, name.c_str())) return Utf8ToUtf16(*utf8);
  }
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto strict = Utf8ToUtf16Strict(raw)) return *strict;
  return DecodeWindows1252(bytes);
}

std::optional<std::uint32_t> CodePageOfCharset(std::string_view charset) {
  std::string name = Lowered(charset);
  struct Known {
    const char* name;
    std::uint32_t codePage;
  };
  static constexpr Known kKnown[] = {
      {"utf-8", 65001},       {"utf8", 65001},         {"us-ascii", 20127},
      {"ascii", 20127},       {"utf-7", 65000},        {"koi8-r", 20866},
      {"koi8-u", 21866},      {"shift_jis", 932},      {"shift-jis", 932},
      {"iso-2022-jp", 50220}, {"euc-jp", 51932},       {"gb2312", 936},
      {"gbk", 936},           {"gb18030", 54936},      {"big5", 950},
      {"euc-kr", 51949},      {"ks_c_5601-1987", 949}, {"iso-2022-kr", 50225},
      {"utf-16", 1200},       {"utf-16le", 1200},      {"utf-16be", 1201}};
  for (const Known& known : kKnown)
    if (name == known.name) return known.codePage;
  // ISO 8859 parts map by offset: part 1 gives 28591, part 15 gives 28605. Other numbers fall
  // through to nullopt.
  if (auto part = NumberAfter(name, "iso-8859-"); part && *part >= 1 && *part <= 16)
    return 28590 + *part;
  if (auto page = NumberAfter(name, "windows-")) return *page;
  if (auto page = NumberAfter(name, "cp")) return *page;
  return std::nullopt;
}

}  // namespace platform::mapi
