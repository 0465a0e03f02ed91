// tamber-encrypt-config: the installation step that turns a shipped plain configuration or theme
// file into the encrypted form the dialog programs read (<file>.tenc), with the encryption
// library's file format at strength 32 and the configuration-files password of the machine's
// settings (the built-in value when none is set). The password is never printed.
#include <cstdio>

#include "Common/Options/ProductSecrets.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Win32/TextConversion.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <plain file> <encrypted file>\n", argv[0]);
    return 2;
  }
  const std::u16string source = platform::Utf8ToUtf16(argv[1]);
  const std::u16string target = platform::Utf8ToUtf16(argv[2]);
  const int result = bwenc_file_encrypt(source.c_str(), target.c_str(), 32,
                                        CProductSecrets::GetConfigFilesPassword().GetString());
  if (result != 0) {
    std::fprintf(stderr, "%s: cannot encrypt %s into %s (error %d)\n", argv[0], argv[1], argv[2],
                 result);
    return 1;
  }
  return 0;
}
