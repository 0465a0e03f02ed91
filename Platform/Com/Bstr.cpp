// A BSTR points just past a 32-bit byte count; the block begins at that count.
#include "Platform/Com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/Win32/TextConversion.h"

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  std::size_t length = platform::StrLen16(text);
  if (length > std::numeric_limits<UINT>::max() / 2) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Keeps the count, text and terminator together within 32 bits; the largest length accepted is
  // 2147483643.
  if (length > (std::numeric_limits<std::uint32_t>::max() - 8) / 2) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(length) * 2;
  // Four bytes of count, the text, two of terminator: "ab" takes 10 bytes and stores a count of 4.
  auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(std::uint32_t) + bytes + 2));
  if (!block) return nullptr;
  auto byteCount = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byteCount, sizeof byteCount);
  auto* result = reinterpret_cast<BSTR>(block + sizeof(std::uint32_t));
  if (text) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = u'\0';
  return result;
}

void SysFreeString(BSTR text) {
  // The block handed out by malloc starts at the count, so that address must be freed, not the
  // text's.
  if (text) std::free(reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t byteCount;
  std::memcpy(&byteCount, reinterpret_cast<std::uint8_t*>(text) - sizeof byteCount,
              sizeof byteCount);
  return byteCount;
}

// Comes from the stored count rather than a search for the terminator, so zeros inside the text
// are counted.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }
