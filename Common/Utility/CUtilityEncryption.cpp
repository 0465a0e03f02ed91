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

// The engine refuses a longer key and would then keep the empty one: refuse it here first.
bool IsUsableKey(const char16_t* key) {
  return platform::Utf16ToUtf8(key ? key : u"").size() <= static_cast<size_t>(kBlock);
}

}  // namespace

int CUtility::InitEncryptionEngine(bw::CEncryption* pEngine, int nKeyStrength,
                                   const char16_t* pszKey) {
  int keyData = 0, keyLength = 0, blockSize = 0;
  bw::CEncryption::GetKeyStrengthData(nKeyStrength, keyData, keyLength, blockSize);
  pEngine->SetMethod(0);
  pEngine->SetPassword(pszKey ? pszKey : u"");
  pEngine->SetAESParams(keyData, keyLength, blockSize);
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
  if (!IsUsableKey(pszKey)) return FALSE;
  try {
    bw::CEncryption engine;
    InitEncryptionEngine(&engine, 32, pszKey);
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
  if (!pszEncrypted || !IsUsableKey(pszKey)) return FALSE;
  try {
    bw::CEncryption engine;
    InitEncryptionEngine(&engine, 32, pszKey);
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
  int keyData = 0, keyLength = 0, blockSize = 0;
  bw::CEncryption::GetKeyStrengthData(nKeyStrength, keyData, keyLength, blockSize);
  engine.SetMethod(0);
  engine.SetPassword(pszPassword ? pszPassword : u"");
  engine.SetAESParams(keyData, keyLength, blockSize);
  engine.Signature(reinterpret_cast<char*>(pSignature32));
  return 1;
}

int CUtility::CheckPasswordSignature(const char16_t* pszPassword, const BYTE* pSignature32,
                                     int nKeyStrength) {
  std::array<BYTE, 32> signature{};
  GetPasswordSignature(pszPassword, signature.data(), nKeyStrength);
  return std::memcmp(signature.data(), pSignature32, signature.size()) == 0 ? 1 : 0;
}
