#include "Global_DLL/bw_encryption/src/EncryptionBuffer.h"

#include <memory>
#include <vector>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/EngineSetup.h"
#include "Platform/Win32/WinError.h"

namespace bw::encryption::buffer {

namespace {
std::unique_ptr<CEncryption> g_engine;
}  // namespace

int initialize_encryption(int strength, std::u16string password) {
  try {
    return InitializeEngine(g_engine, strength, password);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;  // the only thing that can fail with valid arguments
  }
}

int encrypt(char* input, unsigned int chunkSize, char* output, unsigned int length) {
  if (!g_engine) return 0;
  try {
    unsigned int n = length;
    const unsigned int block = static_cast<unsigned int>(g_engine->GetBlockSize());
    if (chunkSize != 0 && length < chunkSize && block != 0 && length % block != 0) {
      // The engine pads in place; pad a copy so that nothing is written past the caller's data.
      std::vector<char> padded(input, input + length);
      padded.resize(length + block);
      return g_engine->Encrypt(padded.data(), output, &n, chunkSize) ? 1 : 0;
    }
    return g_engine->Encrypt(input, output, &n, chunkSize) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int decrypt(char* input, unsigned int /*count*/, char* output, unsigned int length) {
  if (!g_engine) return 0;
  return g_engine->Decrypt(input, output, length) ? 1 : 0;
}

}  // namespace bw::encryption::buffer
