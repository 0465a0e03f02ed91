// bw::encryption::buffer: encrypting and decrypting buffers with one process-wide buffer engine,
// created by initialize_encryption; callers use this namespace from one thread at a time.
#pragma once

#include <string>

#include "Global_DLL/bw_encryption/src/BWEncryptionExport.h"

namespace bw::encryption::buffer {

// Keys the buffer engine (creating it on first use); 0, or 87 for a strength other than 16, 24,
// 32 or a password of more UTF-8 bytes than the strength (the engine then keeps its previous
// set-up).
BW_ENCRYPTION_API int initialize_encryption(int strength, std::u16string password);
// Encrypts `length` bytes of `input` into `output`; 1 on success, 0 on failure. When `length`
// is below `chunkSize` the data is zero-padded to a multiple of the strength; `input` is never
// written, but `output` must hold the padded length (length rounded up to the strength).
BW_ENCRYPTION_API int encrypt(char* input, unsigned int chunkSize, char* output,
                              unsigned int length);
// Decrypts `length` bytes (a positive multiple of the strength); 1 or 0. `count` is not used.
BW_ENCRYPTION_API int decrypt(char* input, unsigned int count, char* output, unsigned int length);

}  // namespace bw::encryption::buffer
