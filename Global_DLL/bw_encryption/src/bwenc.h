/* The C interface of the encryption library bw_encryption. Strings are zero-terminated; paths and
 * passwords are UTF-16 except the password of bwenc_buffer_initialize_encryption (UTF-8). A
 * password may have at most as many UTF-8 bytes as the strength (16, 24 or 32): the key is made
 * from that many, so a longer one is refused (87), also against a file of a lower strength. The
 * file functions return the Windows error numbers of bw::encryption::file (0 done, 13 not an
 * encrypted file, 86 wrong password, 87 bad strength, password or argument, 6007 empty source or
 * failed cipher step, else the platform's error); the buffer functions return 1 on success and 0 on
 * failure. Not safe for concurrent use. */
#pragma once

#include "Global_DLL/bw_encryption/src/BWEncryptionExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encrypts `source` into `target` at a strength of 16, 24 or 32 bytes. */
BW_ENCRYPTION_API int bwenc_file_encrypt(const char16_t* source, const char16_t* target,
                                         int strength, const char16_t* password);
/* Decrypts `source` into `target` at the strength its header records. */
BW_ENCRYPTION_API int bwenc_file_decrypt(const char16_t* source, const char16_t* target,
                                         const char16_t* password);
/* Checks `password` against the header of the encrypted file `path`. */
BW_ENCRYPTION_API int bwenc_file_check_password(const char16_t* path, const char16_t* password);
/* bw::encryption::buffer::encrypt and ::decrypt. */
BW_ENCRYPTION_API int bwenc_buffer_encrypt(char* input, unsigned int chunkSize, char* output,
                                           unsigned int length);
BW_ENCRYPTION_API int bwenc_buffer_decrypt(char* input, unsigned int count, char* output,
                                           unsigned int length);
/* Keys the buffer engine; 0 done, 87 for a bad strength or a password longer than it. */
BW_ENCRYPTION_API int bwenc_buffer_initialize_encryption(int strength, const char* password);

#ifdef __cplusplus
}
#endif
