// SHA-256 (FIPS 180-2) for the password signatures. The digest comes from libcrypto; the contract
// is the library's own: data must be added before a digest is taken, so that the digest of an empty
// message is never produced, and FinalDigest starts the object over for a new message.
// Not exported; one thread at a time.
#pragma once

#include <memory>

struct evp_md_ctx_st;

namespace bw {

class CSHA {
 public:
  CSHA();
  ~CSHA();
  CSHA(const CSHA&) = delete;
  CSHA& operator=(const CSHA&) = delete;

  // Starts a new message.
  void Reset();
  // Adds `length` bytes; raises "FileCrypt ERROR: in CSHA::AddData(), Data Length should be > 0!"
  // for a length of 0.
  void AddData(const char* data, unsigned int length);
  // Writes the 32-byte digest and resets; raises "FileCrypt ERROR: in CSHA::FinalDigest(), No data
  // Added before call!" when nothing was added since the last reset.
  void FinalDigest(char* digest);

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
  bool m_bAddData = false;
};

}  // namespace bw
