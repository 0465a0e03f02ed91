// iconv converts through UTF-16LE, the byte form of our text. The only names of our own are the
// iconv names of Windows code page numbers below.
#include "Platform/Mapi/CodePageText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "Platform/Mapi/Windows1252.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

constexpr UINT kUtf16Le = 1200;
constexpr UINT kWindows1252 = 1252;
constexpr UINT kUtf8 = 65001;

// glibc names most Windows code pages "CPnnnn"; these are the ones it knows by another name.
std::string IconvName(UINT codePage) {
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  switch (codePage) {
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 28603:
      return "ISO-8859-13";
    case 28605:
      return "ISO-8859-15";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 50225:
      return "ISO-2022-KR";
    case 51932:
      return "EUC-JP";
    case 51936:
      return "EUC-CN";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    default:
      return "CP" + std::to_string(codePage);
  }
}

bool IsDirect(UINT codePage) {
  return codePage == 0 || codePage == kUtf8 || codePage == kUtf16Le || codePage == kWindows1252;
}

class IconvHandle {
 public:
  IconvHandle(const std::string& to, const std::string& from)
      : m_handle(iconv_open(to.c_str(), from.c_str())) {}
  ~IconvHandle() {
    if (valid()) iconv_close(m_handle);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_handle; }

 private:
  iconv_t m_handle;
};

std::u16string DecodeUtf16Le(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

std::string EncodeUtf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Runs `converter` over `in`; `onInvalid` is called at each input position iconv cannot convert
// and says how many input bytes to pass over and what to put out instead.
template <class OnInvalid>
std::string Convert(iconv_t converter, std::string in, OnInvalid onInvalid) {
  std::string out;
  char* inPos = in.data();
  std::size_t inLeft = in.size();
  char buffer[1024];
  auto drain = [&](char* outPos) { out.append(buffer, static_cast<std::size_t>(outPos - buffer)); };
  while (inLeft > 0) {
    char* outPos = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t done = iconv(converter, &inPos, &inLeft, &outPos, &outLeft);
    drain(outPos);
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    auto [skip, replacement] = onInvalid(inPos, inLeft);
    skip = std::min(skip, inLeft);
    inPos += skip;
    inLeft -= skip;
    // The replacement goes out in the target's initial state.
    outPos = buffer;
    outLeft = sizeof buffer;
    iconv(converter, nullptr, nullptr, &outPos, &outLeft);
    drain(outPos);
    out += replacement;
  }
  char* outPos = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &outPos, &outLeft);
  drain(outPos);
  return out;
}

}  // namespace

bool IsKnownCodePage(UINT codePage) {
  if (IsDirect(codePage)) return true;
  // Asked for every message read; iconv_open looks through the converter modules each time.
  static std::mutex knownLock;
  static std::map<UINT, bool> known;
  std::lock_guard guard(knownLock);
  auto found = known.find(codePage);
  if (found != known.end()) return found->second;
  bool valid = IconvHandle("UTF-16LE", IconvName(codePage)).valid();
  known.emplace(codePage, valid);
  return valid;
}

std::u16string DecodeCodePage(std::span<const std::uint8_t> bytes, UINT codePage) {
  switch (codePage) {
    case 0:
    case kUtf8:
      return Utf8ToUtf16(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case kUtf16Le:
      return DecodeUtf16Le(bytes);
    case kWindows1252:
      return DecodeWindows1252(bytes);
    default:
      break;
  }
  IconvHandle converter("UTF-16LE", IconvName(codePage));
  if (!converter.valid()) return DecodeWindows1252(bytes);
  std::string utf16 = Convert(
      converter.get(), std::string(bytes.begin(), bytes.end()),
      [](const char*, std::size_t) { return std::pair<std::size_t, std::string>(1, "\xFD\xFF"); });
  return DecodeUtf16Le({reinterpret_cast<const std::uint8_t*>(utf16.data()), utf16.size()});
}

std::string EncodeCodePage(std::u16string_view text, UINT codePage) {
  switch (codePage) {
    case 0:
    case kUtf8:
      return Utf16ToUtf8(text);
    case kUtf16Le:
      return EncodeUtf16Le(text);
    case kWindows1252:
      return EncodeWindows1252(text);
    default:
      break;
  }
  IconvHandle converter(IconvName(codePage), "UTF-16LE");
  if (!converter.valid()) return EncodeWindows1252(text);
  return Convert(converter.get(), EncodeUtf16Le(text), [](const char* at, std::size_t left) {
    // A whole surrogate pair is one character; a lone unit is passed over on its own.
    std::size_t skip = 2;
    if (left >= 4) {
      auto unit = static_cast<unsigned char>(at[1]);
      auto next = static_cast<unsigned char>(at[3]);
      if (unit >= 0xD8 && unit <= 0xDB && next >= 0xDC && next <= 0xDF) skip = 4;
    }
    return std::pair<std::size_t, std::string>(skip, "?");
  });
}

}  // namespace platform::mapi
