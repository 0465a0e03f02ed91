// The decoder never trusts the header's raw size for allocation: output grows with the input (at
// most 17 bytes per 2-byte token) and is cut at the raw size.
#include "Platform/Mapi/CompressedRtf.h"

#include <array>
#include <cstring>
#include <string_view>

#include "Platform/Mapi/MapiDefs.h"

namespace platform::mapi {
namespace {

// Packs and unpacks RTF as a 16-byte header followed by either the plain bytes or a mix of
// literals and tokens that refer back into a 4096-byte ring. Both directions fill the ring with
// the same prefix and then feed it every byte of text, so their write positions stay equal;
// changing the prefix or the Put calls on one side makes tokens point at the wrong bytes. A token
// whose offset equals the current write position marks the end. CompressRtf builds the body first
// because the header needs its length and checksum.
constexpr std::string_view kPrefix =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
constexpr std::size_t kDictionarySize = 4096;
constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kHeaderSize = 16;

// The next byte goes to write, which wraps from 4095 to 0. filled counts the slots that hold real
// text and keeps the match search in CompressRtf off the untouched zero bytes.
struct Dictionary {
  std::array<std::uint8_t, kDictionarySize> bytes{};
  std::size_t write = kPrefix.size();
  std::size_t filled = kPrefix.size();
  Dictionary() { std::memcpy(bytes.data(), kPrefix.data(), kPrefix.size()); }
  void Put(std::uint8_t byte) {
    bytes[write] = byte;
    write = (write + 1) % kDictionarySize;
    if (filled < kDictionarySize) ++filled;
  }
};

std::uint32_t ReadU32(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + 4);
}

}  // namespace

// Uses the reflected polynomial of the common CRC-32 but starts at 0 and leaves out the final
// inversion, so zlib's crc32 is no drop-in replacement. Empty input gives 0; the single byte 01
// gives 0x77073096.
std::uint32_t RtfCrc(std::span<const std::uint8_t> bytes) {
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0;
  for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

HRESULT DecompressRtf(std::span<const std::uint8_t> compressed, std::vector<std::uint8_t>& rtf) {
  rtf.clear();
  if (compressed.size() < kHeaderSize) return MAPI_E_CORRUPT_DATA;
  std::uint32_t compSize = ReadU32(compressed.data());
  std::uint32_t rawSize = ReadU32(compressed.data() + 4);
  std::uint32_t type = ReadU32(compressed.data() + 8);
  std::uint32_t crc = ReadU32(compressed.data() + 12);
  // The compressed size counts everything after its own field.
  if (compSize < kHeaderSize - 4 || compSize > compressed.size() - 4) return MAPI_E_CORRUPT_DATA;
  // With a compSize of 20, the 12 header bytes it counts come off and the body is the 8 bytes from
  // offset 16; anything after them is ignored.
  auto body = compressed.subspan(kHeaderSize, compSize - (kHeaderSize - 4));
  if (type == kUncompressed) {
    if (rawSize > body.size()) return MAPI_E_CORRUPT_DATA;
    rtf.assign(body.begin(), body.begin() + rawSize);
    return S_OK;
  }
  if (type != kCompressed) return MAPI_E_CORRUPT_DATA;
  if (RtfCrc(body) != crc) return MAPI_E_CORRUPT_DATA;
  Dictionary dictionary;
  std::size_t in = 0;
  while (in < body.size()) {
    std::uint8_t control = body[in++];
    for (int bit = 0; bit < 8 && in < body.size(); ++bit) {
      if (!(control & (1 << bit))) {
        std::uint8_t byte = body[in++];
        rtf.push_back(byte);
        dictionary.Put(byte);
        continue;
      }
      if (in + 2 > body.size()) return MAPI_E_CORRUPT_DATA;
      std::uint16_t token = static_cast<std::uint16_t>((body[in] << 8) | body[in + 1]);
      in += 2;
      std::size_t offset = token >> 4;
      std::size_t length = (token & 0xF) + 2;
      if (offset == dictionary.write) {
        if (rtf.size() > rawSize) rtf.resize(rawSize);
        return rtf.size() == rawSize ? S_OK : MAPI_E_CORRUPT_DATA;
      }
      // Each byte enters the ring before the next is read, so a copy may overlap its own output:
      // offset write - 1 with length 5 repeats the last byte five times.
      for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t byte = dictionary.bytes[(offset + i) % kDictionarySize];
        rtf.push_back(byte);
        dictionary.Put(byte);
      }
      // One copy adds at most 17 bytes, so a larger excess means the output had passed the raw
      // size before this token. The cast keeps the sum from wrapping at 32 bits.
      if (rtf.size() > static_cast<std::size_t>(rawSize) + 17) return MAPI_E_CORRUPT_DATA;
    }
  }
  // Data that ends without the end token is accepted when it produced the whole raw size.
  if (rtf.size() < rawSize) return MAPI_E_CORRUPT_DATA;
  rtf.resize(rawSize);
  return S_OK;
}

std::vector<std::uint8_t> CompressRtf(std::span<const std::uint8_t> rtf, bool compress) {
  std::vector<std::uint8_t> body;
  if (!compress) {
    body.assign(rtf.begin(), rtf.end());
  } else {
    Dictionary dictionary;
    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
      // The control byte is reserved now and its bits are set as tokens follow. It is kept as an
      // index because push_back may move the buffer.
      std::size_t controlAt = body.size();
      body.push_back(0);
      for (int bit = 0; bit < 8; ++bit) {
        if (at >= rtf.size()) {
          body[controlAt] |= static_cast<std::uint8_t>(1 << bit);
          // For empty input the prefix leaves write at 207, so the body is 01 0C F0 and the
          // header's first field is 15.
          std::uint16_t token = static_cast<std::uint16_t>(dictionary.write << 4);
          body.push_back(static_cast<std::uint8_t>(token >> 8));
          body.push_back(static_cast<std::uint8_t>(token));
          ended = true;
          break;
        }
        // Longest match among source bytes that the copy itself does not overwrite.
        std::size_t bestLength = 0, bestOffset = 0;
        std::size_t limit = std::min<std::size_t>(17, rtf.size() - at);
        for (std::size_t distance = 1; distance <= dictionary.filled; ++distance) {
          std::size_t offset = (dictionary.write + kDictionarySize - distance) % kDictionarySize;
          std::size_t length = 0;
          // The ring does not yet hold the bytes being matched, so a source 3 bytes back can be
          // compared for 3 bytes at most.
          std::size_t most = std::min(limit, distance);
          while (length < most &&
                 dictionary.bytes[(offset + length) % kDictionarySize] == rtf[at + length]) {
            ++length;
          }
          if (length > bestLength) {
            bestLength = length;
            bestOffset = offset;
            if (length == limit) break;
          }
        }
        if (bestLength >= 2) {
          body[controlAt] |= static_cast<std::uint8_t>(1 << bit);
          // Offset 100 with length 5 becomes 0x0643: 0x064 in the upper 12 bits and 5 - 2 in the
          // lower four, which is why lengths run from 2 to 17.
          std::uint16_t token = static_cast<std::uint16_t>((bestOffset << 4) | (bestLength - 2));
          body.push_back(static_cast<std::uint8_t>(token >> 8));
          body.push_back(static_cast<std::uint8_t>(token));
          for (std::size_t i = 0; i < bestLength; ++i) dictionary.Put(rtf[at + i]);
          at += bestLength;
        } else {
          body.push_back(rtf[at]);
          dictionary.Put(rtf[at]);
          ++at;
        }
      }
    }
  }
  std::vector<std::uint8_t> result;
  AppendU32(result, static_cast<std::uint32_t>(body.size() + kHeaderSize - 4));
  AppendU32(result, static_cast<std::uint32_t>(rtf.size()));
  AppendU32(result, compress ? kCompressed : kUncompressed);
  AppendU32(result, compress ? RtfCrc(body) : 0);
  result.insert(result.end(), body.begin(), body.end());
  return result;
}

}  // namespace platform::mapi
