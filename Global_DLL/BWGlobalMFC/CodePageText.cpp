// Code-page conversions over iconv.
#include "Global_DLL/BWGlobalMFC/CodePageText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace BWGlobalMFC {

namespace {

// Converts text between a code page and UTF-16 with iconv. IconvName turns the page number into
// iconv's name, Open makes a converter that closes itself, and the two conversion functions loop
// until the input is used up. Each round fills a stack buffer and appends it to the result, so the
// final length need not be known. iconv moves the input pointer and count itself; the loops step
// only past what it refuses. A page iconv does not know shows up as a failed Open.
std::string IconvName(UINT codePage) {
  switch (codePage) {
    case static_cast<UINT>(-1):
    case 0:
    case 65001:
      return "UTF-8";
    case 1200:
      return "UTF-16LE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 50220:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    case 54936:
      return "GB18030";
    default:
      // 28591 - 28590 = 1 gives ISO-8859-1, and 28606 gives ISO-8859-16.
      if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
      }
      return "CP" + std::to_string(codePage);
  }
}

struct IconvCloser {
  void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};
using IconvHolder = std::unique_ptr<void, IconvCloser>;

IconvHolder Open(const std::string& to, const std::string& from) {
  iconv_t handle = iconv_open(to.c_str(), from.c_str());
  // iconv_open reports failure as -1 and not as null; in the holder that value would pass for a
  // converter and be closed.
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHolder(handle);
}

}  // namespace

std::optional<std::u16string> DecodeCodePage(std::string_view bytes, UINT codePage,
                                             std::size_t* incompleteTail) {
  IconvHolder converter = Open("UTF-16LE", IconvName(codePage));
  if (!converter) return std::nullopt;
  if (incompleteTail) *incompleteTail = 0;
  std::u16string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char16_t buffer[1024];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    std::size_t done =
        iconv(static_cast<iconv_t>(converter.get()), &in, &inLeft, &outPtr, &outLeft);
    // Appended before the error is looked at, because the characters converted up to the stop are
    // in the buffer even when iconv returns -1.
    out.append(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {  // an incomplete character ends the input
      if (incompleteTail) *incompleteTail = inLeft;
      break;
    }
    out += u'\uFFFD';  // EILSEQ: one byte that is no character
    // In UTF-8 the bytes 41 FF 42 become "A", U+FFFD, "B".
    ++in;
    --inLeft;
  }
  return out;
}

std::optional<std::string> EncodeCodePage(std::u16string_view text, UINT codePage) {
  IconvHolder converter = Open(IconvName(codePage), "UTF-16LE");
  if (!converter) return std::nullopt;
  std::string out;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t inLeft = text.size() * sizeof(char16_t);
  while (inLeft > 0) {
    char buffer[2048];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t done =
        iconv(static_cast<iconv_t>(converter.get()), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the page cannot hold (or a lone surrogate): the default character.
    out += '?';
    // A surrogate pair is skipped as one character: U+1F600 is D83D DE00, its first high byte 0xD8
    // matches, and 4 bytes give one '?'.
    std::size_t skip = inLeft >= 4 && (static_cast<unsigned char>(in[1]) & 0xFC) == 0xD8 ? 4 : 2;
    skip = std::min(skip, inLeft);
    in += skip;
    inLeft -= skip;
  }
  return out;
}

}  // namespace BWGlobalMFC
