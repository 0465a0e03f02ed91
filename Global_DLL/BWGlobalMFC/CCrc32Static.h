// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// complement: the CRC of ZIP and PNG) of a wide string or of a file. Every function returns a
// Windows error number (0 = success) and delivers the CRC through |crc|; after a failure the CRC
// is the complement of what was fed so far (0 when nothing was read).
#pragma once

#include <array>

#include "Platform/Win32/WinTypes.h"

namespace bwglobal_detail {
constexpr std::array<DWORD, 256> MakeCrc32Table() {
  std::array<DWORD, 256> table{};
  for (DWORD i = 0; i < 256; ++i) {
    DWORD crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}
}  // namespace bwglobal_detail

class CCrc32Static {
 public:
  CCrc32Static() = default;
  virtual ~CCrc32Static() = default;

  // Over the low byte of each UTF-16 code unit up to the terminator; always 0.
  static DWORD StringCrc32(LPCWSTR text, DWORD& crc);
  // The file read in blocks of 4096 bytes.
  static DWORD FileCrc32Win32(LPCWSTR path, DWORD& crc);
  // The file read through mapped views of at most 10 MB.
  static DWORD FileCrc32Filemap(LPCWSTR path, DWORD& crc);
  // As FileCrc32Win32, with a tight loop over each block.
  static DWORD FileCrc32Assembly(LPCWSTR path, DWORD& crc);
  // Not offered: ERROR_NOT_SUPPORTED (50), |crc| unchanged.
  static DWORD FileCrc32Streams(LPCWSTR path, DWORD& crc);

 protected:
  // Entry i is the CRC of the byte i (entry 1 is 0x77073096, entry 255 is 0x2D02EF8D).
  static constexpr std::array<DWORD, 256> s_arrdwCrc32Table = bwglobal_detail::MakeCrc32Table();
  static void CalcCrc32(BYTE byte, DWORD& crc) {
    crc = (crc >> 8) ^ s_arrdwCrc32Table[(crc ^ byte) & 0xFF];
  }
  static bool GetFileSizeQW(HANDLE file, LONGLONG& size);

 private:
  // Opens |path| and hands each block of 4096 bytes to |feed|; the error number of the open.
  template <typename Feed>
  static DWORD ReadBlocks(LPCWSTR path, DWORD& crc, Feed feed);
};

namespace BWGlobalMFC {
// CCrc32Static::FileCrc32Win32.
DWORD BWGetCRC(LPCWSTR path, DWORD& crc);
}  // namespace BWGlobalMFC
