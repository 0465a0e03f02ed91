// The work no archiving run can avoid for a message, on one core: deflate at level 6 (raw, as a
// ZIP entry holds it), the WinZip AES-256 key derivation (PBKDF2 with HMAC-SHA1, 1,000 rounds,
// 16 bytes of salt, 66 bytes of key material), AES-256 in counter mode over the deflated bytes
// and the HMAC-SHA1 authentication code over the encrypted bytes. Each file is read into memory
// before its work is timed, so only the work counts.
//
// Usage: bench_container_work FOLDER   (every *.msg file below FOLDER)
// Prints one line: "files N bytes B cpu S deflate D" (S and D in seconds of this thread's CPU;
// D is the deflate part alone), which bench/archive-run-bench.sh reads.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <time.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kLevel = 6;
constexpr int kRounds = 1000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Raw deflate of |in| into |out|; false when zlib fails.
bool Deflate(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
  stream.next_in = const_cast<unsigned char*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return ok;
}

// Key derivation, encryption and authentication of |data| in place, as a WinZip AES-256 entry.
bool EncryptAndAuthenticate(std::vector<unsigned char>& data) {
  static const char kPassword[] = "0123456789ABCDEF0123456789ABCDE";
  unsigned char salt[kSaltBytes];
  unsigned char keys[2 * kKeyBytes + 2];
  RAND_bytes(salt, sizeof salt);
  if (PKCS5_PBKDF2_HMAC_SHA1(kPassword, sizeof kPassword - 1, salt, sizeof salt, kRounds,
                             sizeof keys, keys) != 1)
    return false;
  unsigned char counter[16] = {1};
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  int written = 0;
  bool ok = cipher && EVP_EncryptInit_ex(cipher, EVP_aes_256_ctr(), nullptr, keys, counter) == 1 &&
            EVP_EncryptUpdate(cipher, data.data(), &written, data.data(),
                              static_cast<int>(data.size())) == 1;
  EVP_CIPHER_CTX_free(cipher);
  unsigned char code[EVP_MAX_MD_SIZE];
  unsigned int codeLength = 0;
  ok = ok && HMAC(EVP_sha1(), keys + kKeyBytes, kKeyBytes, data.data(), data.size(), code,
                  &codeLength) != nullptr;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file() && entry.path().extension() == ".msg")
      files.push_back(entry.path());
  }
  double total = 0, deflateOnly = 0, bytes = 0;
  std::vector<unsigned char> in, out;
  for (const fs::path& file : files) {
    std::ifstream stream(file, std::ios::binary);
    in.assign(std::istreambuf_iterator<char>(stream), {});
    bytes += static_cast<double>(in.size());
    const double start = ThreadCpuSeconds();
    if (!Deflate(in, out)) return 1;
    const double deflated = ThreadCpuSeconds();
    if (!EncryptAndAuthenticate(out)) return 1;
    const double end = ThreadCpuSeconds();
    deflateOnly += deflated - start;
    total += end - start;
  }
  std::printf("files %zu bytes %.0f cpu %.3f deflate %.3f\n", files.size(), bytes, total,
              deflateOnly);
  return 0;
}
