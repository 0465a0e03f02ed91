// Part of the ZIP engine stand-in: the check of a WinZip AES entry's authentication code, made
// by the engine itself. libzip 1.7 decrypts AES entries but hands them out without their code
// matching, so a damaged or altered entry would pass on its CRC alone (which an altered entry
// can be given anew), and entries in the AE-2 form (7-Zip writes every AES entry so) keep no CRC
// at all. The engine asks this check whether every AES entry it has read is sound.
#pragma once

#include <zip.h>

#include <string>

namespace zipengine {

// True when entry |index| of |archive| is a WinZip AES entry whose stored authentication code
// (HMAC-SHA1 over the encrypted data, keyed from |password| and the entry's salt) matches its
// data. False for any other entry, a wrong password, damaged data or a read failure. Reads the
// stored entry once more in chunks; never holds it whole.
bool AesEntryAuthenticates(zip_t* archive, zip_uint64_t index, zip_uint16_t encryptionMethod,
                           const std::string& password);

}  // namespace zipengine
