// CUtility: keys and passcodes stored encrypted under another key, and password signatures.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/TextConversion.h"

namespace {

constexpr int kBlock = 32;

// Sets the engine's password and its parameters for the strength; false, the engine untouched
// by the password, when the password has more UTF-8 bytes than the strength's key. The engine
// would otherwise keep its previous key (for a new engine the empty password's) or key from the
// password's first bytes only, and a long password would match a short one.
bool KeyEngine(bw::CEncryption& engine, int nKeyStrength, const char16_t* pszKey) {
  int keyData = 0, keyLength = 0, blockSize = 0;
  bw::CEncryption::GetKeyStrengthData(nKeyStrength, keyData, keyLength, blockSize);
  engine.SetMethod(0);
  bw::CEncryption trial;
  if (!trial.SetPassword(pszKey ? pszKey : u"") ||
      trial.GetPasswordLength() > static_cast<unsigned int>(keyData)) {
    return false;
  }
  engine.SetPassword(pszKey ? pszKey : u"");
  engine.SetAESParams(keyData, keyLength, blockSize);
  return true;
}

}  // namespace

int CUtility::InitEncryptionEngine(bw::CEncryption* pEngine, int nKeyStrength,
                                   const char16_t* pszKey) {
  if (!KeyEngine(*pEngine, nKeyStrength, pszKey)) return 0;
  pEngine->ResetChain();
  return 1;
}

BOOL CUtility::EncryptBuffer(bw::CEncryption* pEngine, const BYTE* pIn, BYTE* pOut, DWORD dwLen) {
  // The engine pads its input in place; work on a copy with room for a block of padding.
  std::vector<char> input(pIn, pIn + dwLen);
  input.resize(dwLen + kBlock, 0);
  unsigned int length = dwLen;
  return pEngine->Encrypt(input.data(), reinterpret_cast<char*>(pOut), &length, 0xFFFFFFFFu)
             ? TRUE
             : FALSE;
}

BOOL CUtility::DecryptBuffer(bw::CEncryption* pEngine, const BYTE* pIn, BYTE* pOut, DWORD dwLen) {
  return pEngine->Decrypt(reinterpret_cast<const char*>(pIn), reinterpret_cast<char*>(pOut), dwLen)
             ? TRUE
             : FALSE;
}

BOOL CUtility::EncryptData(const char16_t* pszKey, const char16_t* pszPlain, CString& strOut) {
  const std::string plain = platform::Utf16ToUtf8(pszPlain ? pszPlain : u"");
  if (plain.size() > static_cast<size_t>(kBlock)) return FALSE;  // never cut a passcode
  try {
    bw::CEncryption engine;
    if (!InitEncryptionEngine(&engine, 32, pszKey)) return FALSE;
    std::array<BYTE, kBlock> block{};
    std::memcpy(block.data(), plain.data(), plain.size());
    std::array<BYTE, 2 * kBlock> encrypted{};
    if (!EncryptBuffer(&engine, block.data(), encrypted.data(), kBlock)) return FALSE;
    strOut = CXMLDocument::EncodeBase64(encrypted.data(), kBlock);
  } catch (const std::exception&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CUtility::DecryptData(const char16_t* pszKey, const char16_t* pszEncrypted, CString& strOut) {
  LOGGER::CBWFuncLog log(u"CUtility::DecryptData");
  if (!pszEncrypted) return FALSE;
  try {
    bw::CEncryption engine;
    if (!InitEncryptionEngine(&engine, 32, pszKey)) return FALSE;
    const int room = CXMLDocument::DecodeBase64(pszEncrypted, nullptr, 0);
    std::vector<BYTE> decoded(std::max(room, kBlock), 0);
    if (room <= 0 || CXMLDocument::DecodeBase64(pszEncrypted, decoded.data(), room) <= 0) {
      return FALSE;
    }
    std::array<BYTE, kBlock + 1> plain{};
    if (!DecryptBuffer(&engine, decoded.data(), plain.data(), kBlock)) return FALSE;
    const char* text = reinterpret_cast<const char*>(plain.data());
    const auto utf16 = platform::Utf8ToUtf16Strict(std::string_view(text, std::strlen(text)));
    if (!utf16) return FALSE;  // a wrong key's bytes are no text
    strOut = *utf16;
  } catch (const std::exception&) {
    return FALSE;
  }
  return TRUE;
}

int CUtility::GetPasswordSignature(const char16_t* pszPassword, BYTE* pSignature32,
                                   int nKeyStrength) {
  bw::CEncryption engine;
  if (!KeyEngine(engine, nKeyStrength, pszPassword)) {
    std::memset(pSignature32, 0, 32);
    return 0;
  }
  engine.Signature(reinterpret_cast<char*>(pSignature32));
  return 1;
}

int CUtility::CheckPasswordSignature(const char16_t* pszPassword, const BYTE* pSignature32,
                                     int nKeyStrength) {
  std::array<BYTE, 32> signature{};
  // A refused password matches no signature, least of all the empty password's.
  if (GetPasswordSignature(pszPassword, signature.data(), nKeyStrength) != 1) return 0;
  return std::memcmp(signature.data(), pSignature32, signature.size()) == 0 ? 1 : 0;
}
