#include "Platform/FastFind/FastFindPackedText.h"

#include <zlib.h>

#include <cstdint>

namespace fastfind {

namespace {

// The text's length in bytes, 4 bytes little-endian, before the zlib stream: the size to
// unpack to, and a check that the stream gave back all of it.
constexpr size_t kLengthBytes = 4;
// Fast compression: the text is written once per document and read only to remove it. A
// small window and hash (about 50 KB of state instead of 270 KB) keep zlib's buffers on the
// heap; the default sizes go to fresh mapped memory on every call, which costs more than the
// compression itself. Mail text repeats itself within a few KB, so little ratio is lost.
constexpr int kLevel = 1;
constexpr int kWindowBits = 13;
constexpr int kMemLevel = 6;

}  // namespace

std::vector<unsigned char> PackText(std::string_view text) {
  if (text.size() > UINT32_MAX) return {};
  const uLong sourceBytes = static_cast<uLong>(text.size());
  std::vector<unsigned char> packed(kLengthBytes + deflateBound(nullptr, sourceBytes));
  const auto length = static_cast<std::uint32_t>(text.size());
  for (size_t i = 0; i < kLengthBytes; ++i)
    packed[i] = static_cast<unsigned char>(length >> (8 * i));
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(sourceBytes);
  stream.next_out = packed.data() + kLengthBytes;
  stream.avail_out = static_cast<uInt>(packed.size() - kLengthBytes);
  const int rc = deflate(&stream, Z_FINISH);
  const size_t packedBytes = stream.total_out;
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return {};
  packed.resize(kLengthBytes + packedBytes);
  return packed;
}

std::optional<std::string> UnpackText(const void* bytes, size_t size) {
  if (!bytes || size < kLengthBytes) return std::nullopt;
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::uint32_t length = 0;
  for (size_t i = 0; i < kLengthBytes; ++i) length |= std::uint32_t{data[i]} << (8 * i);
  std::string text(length, '\0');
  uLongf textBytes = static_cast<uLongf>(length);
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &textBytes, data + kLengthBytes,
                 static_cast<uLong>(size - kLengthBytes)) != Z_OK ||
      textBytes != length)
    return std::nullopt;
  return text;
}

}  // namespace fastfind
