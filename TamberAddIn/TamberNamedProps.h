// The add-in's named properties and the PGP names it reads. Named-property ids are per store: a
// tag looked up in one store is valid only for objects of that store.
#pragma once

#include "Platform/Com/Guid.h"

// The add-in's own property set; every name in it is of kind MNID_STRING.
inline constexpr GUID PS_TAMBER_PROPS = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
// On a message: the identifier text of the archive that holds it (PT_UNICODE).
inline constexpr char16_t kTamberPropGuidName[] = u"TamberPropGuid";
// On a message: "<database file name>.<row id>" of its archived copy (PT_UNICODE).
inline constexpr char16_t kTamberPropInfoName[] = u"TamberPropInfo";
// On a store: the entry id of its restored-items folder (PT_BINARY).
inline constexpr char16_t kTamberRestoredItemsName[] = u"TAMBER_RESTOREDITEMS_ENTRYID";

// PS_INTERNET_HEADERS names that PGP software sets on a message (PT_UNICODE).
inline constexpr char16_t kPGPUniversalName[] = u"x-pgp-universal";
inline constexpr char16_t kPGPUniversalDecryptedName[] = u"x-pgp-universal-decrypted";
