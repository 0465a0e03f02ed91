#include "Global_DLL/bw_encryption/src/EngineSetup.h"

#include "Platform/Win32/WinError.h"

namespace bw::encryption {

int InitializeEngine(std::unique_ptr<CEncryption>& engine, int strength,
                     const std::u16string& password) {
  if (!engine) engine = std::make_unique<CEncryption>();
  if (strength != 16 && strength != 24 && strength != 32) return ERROR_INVALID_PARAMETER;
  engine->SetMethod(0);
  // Tried on a copy first, so that a refused password leaves the engine's key field alone too.
  CEncryption trial;
  if (!trial.SetPassword(password.c_str(), false) || !PasswordFitsStrength(trial, strength))
    return ERROR_INVALID_PARAMETER;
  engine->SetPassword(password.c_str(), false);
  engine->SetAESParams(strength, strength, strength);
  engine->ResetChain();
  return ERROR_SUCCESS;
}

}  // namespace bw::encryption
