#include "Global_DLL/bw_encryption/src/EngineSetup.h"

#include "Platform/Win32/WinError.h"

namespace bw::encryption {

int InitializeEngine(std::unique_ptr<CEncryption>& engine, int strength,
                     const std::u16string& password) {
  if (!engine) engine = std::make_unique<CEncryption>();
  if (strength != 16 && strength != 24 && strength != 32) return ERROR_INVALID_PARAMETER;
  engine->SetMethod(0);
  if (!engine->SetPassword(password.c_str(), false)) return ERROR_INVALID_PARAMETER;
  engine->SetAESParams(strength, strength, strength);
  engine->ResetChain();
  return ERROR_SUCCESS;
}

}  // namespace bw::encryption
