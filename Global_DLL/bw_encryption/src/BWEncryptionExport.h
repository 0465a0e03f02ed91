// Marks what the shared library bw_encryption exports: the class bw::CEncryption, the functions of
// bw::encryption::file and bw::encryption::buffer, and the C functions. Everything else in the
// library is built with hidden visibility.
#pragma once

#define BW_ENCRYPTION_API __attribute__((visibility("default")))
