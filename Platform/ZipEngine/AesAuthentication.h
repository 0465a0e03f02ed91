// Part of the ZIP engine stand-in: the check of a WinZip AES entry's authentication code, made
// by the engine itself. libzip 1.7 verifies the code but also insists on the entry's CRC, which
// entries in the AE-2 form (7-Zip writes every AES entry so) leave at zero: their integrity is
// the authentication code alone. The engine then asks this check whether the entry is sound.
#pragma once

#include <zip.h>

#include <string>

namespace zipengine {

// True when entry |index| of |archive| is a WinZip AES entry whose stored authentication code
// (HMAC-SHA1 over the encrypted data, keyed from |password| and the entry's salt) matches its
// data. False for any other entry, a wrong password, damaged data or a read failure.
bool AesEntryAuthenticates(zip_t* archive, zip_uint64_t index, zip_uint16_t encryptionMethod,
                           const std::string& password);

}  // namespace zipengine
