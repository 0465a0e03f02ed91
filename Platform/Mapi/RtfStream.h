// Stands in for MAPI's WrapCompressedRTFStream: the RTF of a PR_RTF_COMPRESSED stream. Reading
// decodes the whole stream at once into a read-only memory stream; with MAPI_MODIFY the returned
// stream starts empty and its Commit writes the compressed form (stored uncompressed with
// STORE_UNCOMPRESSED_RTF) into the wrapped stream and commits that. MAPI_READ_UNCOMPRESSED and
// the RTF synchronisation of RTFSync are not provided.
#pragma once

#include "Platform/Com/Stream.h"

inline constexpr ULONG STORE_UNCOMPRESSED_RTF = 0x00008000u;

// MAPI_E_CORRUPT_DATA for a stream that does not hold valid compressed RTF.
HRESULT WrapCompressedRTFStream(LPSTREAM compressed, ULONG flags, LPSTREAM* uncompressed);
