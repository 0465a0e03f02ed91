// The encryption library's interface is its exported class, its two namespaces and six C functions;
// the platform pieces it links in statically stay hidden, so a program that loads it beside the
// shared platform libraries never gets two copies of one function.
#include <gtest/gtest.h>

#include <string>

#include "tests/Support/ElfExports.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(EncryptionExportsTest, ExportsItsInterfaceAndNothingOfThePlatform) {
  const auto exported = tamber::test::ExportedSymbols(BW_ENCRYPTION_LIBRARY);
  ASSERT_FALSE(exported.empty()) << BW_ENCRYPTION_LIBRARY;
  for (const char* name :
       {"bwenc_file_encrypt", "bwenc_file_decrypt", "bwenc_file_check_password",
        "bwenc_buffer_encrypt", "bwenc_buffer_decrypt", "bwenc_buffer_initialize_encryption",
        "bw::CEncryption::SetMethod(int)", "bw::CEncryption::SetPassword(char16_t const*, bool)",
        "bw::CEncryption::Signature(char*)", "bw::encryption::file::encrypt(char16_t const*, "
                                             "char16_t const*)",
        "bw::encryption::buffer::decrypt(char*, unsigned int, char*, unsigned int)"}) {
    EXPECT_EQ(exported.count(name), 1u) << "not exported: " << name;
  }
  // Anything else must be the library's own namespace or an instance of a standard template that
  // the compiler emits wherever it is used (with its type information and virtual table).
  for (std::string name : exported) {
    for (const char* prefix : {"typeinfo name for ", "typeinfo for ", "vtable for "})
      if (StartsWith(name, prefix)) name = name.substr(std::string(prefix).size());
    const bool allowed =
        StartsWith(name, "bwenc_") || StartsWith(name, "bw::") || StartsWith(name, "std::");
    EXPECT_TRUE(allowed) << "exported by mistake: " << name;
  }
}

}  // namespace
