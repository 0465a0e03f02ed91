// The set-up shared by the process-wide engines of the file and buffer services.
#pragma once

#include <memory>
#include <string>

#include "Global_DLL/bw_encryption/src/CEncryption.h"

namespace bw::encryption {

// Creates `engine` if it does not exist, then keys it with `password` at `strength` bytes.
// Returns 0, or ERROR_INVALID_PARAMETER (87) for a strength other than 16, 24 or 32 or a password
// of more UTF-8 bytes than the strength (the engine keys only from that many: a longer password
// would open what any password with the same first bytes opens); the engine then keeps its
// previous key and set-up.
int InitializeEngine(std::unique_ptr<CEncryption>& engine, int strength,
                     const std::u16string& password);

// The strength in bytes (16, 24 or 32) of an engine's strength index.
inline int StrengthOf(const CEncryption& engine) { return 16 + 8 * engine.GetKeyStrengthIndex(); }

// True when the engine's password is no longer than `strength` bytes.
inline bool PasswordFitsStrength(const CEncryption& engine, int strength) {
  return engine.GetPasswordLength() <= static_cast<unsigned int>(strength);
}

}  // namespace bw::encryption
