// Stands in for COM's GUID type and its helpers (guiddef.h, StringFromGUID2, CLSIDFromString):
// the 16-byte identifier, comparison, the registry text form "{XXXXXXXX-XXXX-...}" and the
// little-endian byte form that compound files and MAPI store, and CoCreateGuid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Com/HResult.h"

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCIID = const IID*;
using LPCLSID = CLSID*;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// A new random (version 4) GUID from the kernel's cryptographic generator (getrandom): archive
// identifiers and keys are made from it, so it must not be guessable. S_OK, or E_FAIL with
// *pguid untouched when no random bytes were to be had; E_POINTER for a null argument.
HRESULT CoCreateGuid(GUID* pguid);
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace platform {

// Parses "{00020D0B-0000-0000-C000-000000000046}"; the braces are optional, hex digits in either
// case. Anything else (wrong length, stray characters) gives nullopt.
std::optional<GUID> ParseGuid(std::u16string_view text);
// The braced, upper-case text form (38 characters).
std::u16string FormatGuid(const GUID& guid);

// The 16-byte little-endian form of compound files and MAPI property values.
std::array<std::uint8_t, 16> GuidToBytes(const GUID& guid);
GUID GuidFromBytes(std::span<const std::uint8_t, 16> bytes);

}  // namespace platform

// Writes the braced form and a terminator into `text` of `size` units; returns the characters
// written including the terminator, 0 when `size` is below 39.
int StringFromGUID2(REFGUID guid, char16_t* text, int size);
// E_INVALIDARG (CO_E_CLASSSTRING in Windows) when the text is not a braced GUID.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
HRESULT IIDFromString(const char16_t* text, IID* iid);
