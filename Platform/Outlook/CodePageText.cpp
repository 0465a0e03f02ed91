/*
 * Picks a decoder by code page number: the common ones directly, the rest through an iconv
 * conversion to UTF-16LE whose output is appended piece by piece. Undecodable input never fails
 * the call; it costs one replacement character per rejected byte.
 */
#include "Platform/Outlook/CodePageText.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "Platform/Mapi/Windows1252.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace {

std::string IconvName(UINT codePage) {
  // The nine ISO pages are numbered in sequence: 28592 - 28590 gives "ISO-8859-2".
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  switch (codePage) {
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    default:
      return "CP" + std::to_string(codePage);
  }
}

class IconvHandle {
 public:
  explicit IconvHandle(const std::string& from) : m_handle(iconv_open("UTF-16LE", from.c_str())) {}
  ~IconvHandle() {
    if (valid()) iconv_close(m_handle);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open reports failure as -1, not null, and such a handle must not reach iconv_close.
  bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_handle; }

 private:
  iconv_t m_handle;
};

std::u16string DecodeUtf16Le(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  // Low byte first: 41 00 becomes U+0041. An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

}  // namespace

std::u16string DecodeCodePage(std::span<const std::uint8_t> bytes, UINT codePage) {
  switch (codePage) {
    case 0:
    case 65001:
      return Utf8ToUtf16(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case 1200:
      return DecodeUtf16Le(bytes);
    case 1252:
      return mapi::DecodeWindows1252(bytes);
    default:
      break;
  }
  IconvHandle converter(IconvName(codePage));
  if (!converter.valid()) return mapi::DecodeWindows1252(bytes);
  std::u16string text;
  std::string in(bytes.begin(), bytes.end());
  char* inPos = in.data();
  std::size_t inLeft = in.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPos = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t done = iconv(converter.get(), &inPos, &inLeft, &outPos, &outLeft);
    // Appended before the result is looked at, because iconv may have converted text before it
    // stopped with an error.
    text += DecodeUtf16Le(
        {reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(outPos - buffer)});
    if (done != static_cast<std::size_t>(-1)) break;
    // The buffer is full, not the input bad: inPos and inLeft have already advanced, so the next
    // round continues there.
    if (errno == E2BIG) continue;
    // A byte the code page does not define, or a sequence cut off at the end.
    text.push_back(u'\uFFFD');
    // iconv leaves inPos at the rejected sequence; stepping over one byte guarantees progress and
    // lets the following byte start a character.
    ++inPos;
    --inLeft;
    // Returns the converter to its initial shift state, which matters for stateful encodings such
    // as ISO-2022-JP.
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return text;
}

}  // namespace platform::outlook
