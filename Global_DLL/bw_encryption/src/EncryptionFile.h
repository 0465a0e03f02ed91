// bw::encryption::file: encrypting and decrypting whole files with a password, in the format of a
// 64-byte header ("TENC", strength, plaintext size, password signature) followed by the plaintext
// encrypted in ECB mode in chunks of 57,600 bytes, the last one zero-padded to the block size.
//
// All functions work on one process-wide file engine, created by initialize_encryption; callers
// use this namespace from one thread at a time. Results are Windows error numbers: 0 done, 13 not
// an encrypted file (missing or wrong header, body of the wrong length), 86 wrong password, 87
// bad strength or password, 6007 empty source or a failed cipher step, otherwise the platform's
// error of a failed open, read, write or rename (112 for a full disk). The target is written
// beside itself and renamed into place only when complete; on failure no target is left behind
// and an existing one keeps its content. Paths are UTF-16, with '\' or '/' separators.
#pragma once

#include <string>

#include "Global_DLL/bw_encryption/src/BWEncryptionExport.h"

namespace bw::encryption::file {

inline constexpr unsigned int kChunkSize = 57600;  // a multiple of 16, 24 and 32

// Keys the file engine (creating it on first use) with a strength of 16, 24 or 32 bytes; 0, or 87
// for another strength or a password of more UTF-8 bytes than the strength.
BW_ENCRYPTION_API int initialize_encryption(int strength, std::u16string password);
// Replaces the key of the file engine, at its current strength, for the following calls
// (encrypt included). 0; 87 for a password of more than 32 UTF-8 bytes or before
// initialize_encryption.
BW_ENCRYPTION_API int password(std::u16string password);
// Encrypts `source` into `target` at the engine's strength; 87 when the password is longer than
// that strength.
BW_ENCRYPTION_API int encrypt(const char16_t* source, const char16_t* target);
// Decrypts `source` into `target`, at the strength the header records. A wrong password (86), a
// password longer than that strength (87) or a bad header (13, also for a strength byte the
// format does not define) is found before any target is created.
BW_ENCRYPTION_API int decrypt(const char16_t* source, const char16_t* target);
// Checks `password` against the header of the encrypted file `path`: 0, 86, 87 (longer than the
// file's strength or than 32 bytes), 13, 6007 (empty).
BW_ENCRYPTION_API int check_password(const char16_t* path, const char16_t* password);

// Writes header and body for `size` bytes of the open `source` into the open `target` (POSIX
// descriptors). False when a read or write failed (the thread's last error then holds the
// platform's error), the source ended early, or the cipher failed.
BW_ENCRYPTION_API bool _Encrypt(int source, int target, unsigned long long size);
// Writes the `size` plaintext bytes of the body that `source` holds from its current position.
// False as in _Encrypt, and when the body ends before `size` bytes.
BW_ENCRYPTION_API bool _Decrypt(int source, int target, unsigned long long size);
// The size of an open file, -1 on failure.
BW_ENCRYPTION_API long long size(int file);

}  // namespace bw::encryption::file
