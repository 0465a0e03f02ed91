/*
 * Decodes the stored text, insists on the exact signature length and only then has
 * CheckPasswordSignature compare the password with the bytes.
 */
#include "Common/Utility/PasswordSignatureText.h"

#include <vector>

#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"

namespace {
constexpr int kSignatureBytes = 32;
constexpr int kKeyStrength = 32;
}  // namespace

BOOL IsPasswordSignatureText(const char16_t* pszPassword, const char16_t* pszStoredSignature) {
  if (pszStoredSignature == nullptr) return FALSE;
  // This call has no buffer and only tells the room to allocate; the length check below uses the
  // count from the call that decodes.
  const int nRoom = CXMLDocument::DecodeBase64(pszStoredSignature, nullptr, 0);
  if (nRoom <= 0) return FALSE;
  std::vector<unsigned char> signature(static_cast<size_t>(nRoom));
  const int nBytes = CXMLDocument::DecodeBase64(pszStoredSignature, signature.data(), nRoom);
  // The signature check reads 32 bytes: anything else is no signature of ours.
  if (nBytes != kSignatureBytes) return FALSE;
  return CUtility::CheckPasswordSignature(pszPassword, signature.data(), kKeyStrength) == 1;
}
