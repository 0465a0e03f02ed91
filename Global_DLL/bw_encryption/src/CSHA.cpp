/*
 * Computes SHA-256 digests over one libcrypto context that is reused from message to message.
 * Construction and FinalDigest both end in Reset, so AddData can follow either directly, and a
 * failing digest call surfaces as an exception through Check.
 */
#include "Global_DLL/bw_encryption/src/CSHA.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace bw {

namespace {
// libcrypto fails only when it cannot allocate or is broken; neither has a message of its own.
void Check(int ok) {
  if (ok != 1) throw std::runtime_error("FileCrypt ERROR: in CSHA, SHA-256 digest failed!");
}
}  // namespace

void CSHA::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

CSHA::CSHA() : m_context(EVP_MD_CTX_new()) {
  if (!m_context) throw std::bad_alloc();
  Reset();
}

CSHA::~CSHA() = default;

void CSHA::Reset() {
  Check(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr));
  m_bAddData = false;
}

void CSHA::AddData(const char* data, unsigned int length) {
  if (length == 0)
    throw std::runtime_error("FileCrypt ERROR: in CSHA::AddData(), Data Length should be > 0!");
  Check(EVP_DigestUpdate(m_context.get(), data, length));
  m_bAddData = true;
}

void CSHA::FinalDigest(char* digest) {
  if (!m_bAddData)
    throw std::runtime_error("FileCrypt ERROR: in CSHA::FinalDigest(), No data Added before call!");
  unsigned int length = 0;
  Check(EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(digest), &length));
  // A finalized context takes no more data until it is initialised again; this also clears
  // m_bAddData, so a second FinalDigest in a row throws.
  Reset();
}

}  // namespace bw
