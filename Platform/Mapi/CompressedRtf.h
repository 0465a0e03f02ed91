// The compressed RTF format of PR_RTF_COMPRESSED ([MS-OXRTFCP]): a 16-byte header (compressed
// size, raw size, "LZFu" or "MELA", CRC) followed by LZ77 data over a 4096-byte dictionary that
// starts with a fixed RTF prefix, or by the raw RTF. Our own decoder and encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Com/HResult.h"

namespace platform::mapi {

// The RTF bytes. MAPI_E_CORRUPT_DATA when the header's sizes disagree with the data, the type is
// unknown, or (for "LZFu") the CRC does not match; "MELA" carries no CRC and none is checked.
HRESULT DecompressRtf(std::span<const std::uint8_t> compressed, std::vector<std::uint8_t>& rtf);
// "LZFu" compressed, or "MELA" (stored) when `compress` is false.
std::vector<std::uint8_t> CompressRtf(std::span<const std::uint8_t> rtf, bool compress = true);
// The format's CRC-32 (no initial or final inversion).
std::uint32_t RtfCrc(std::span<const std::uint8_t> bytes);

}  // namespace platform::mapi
