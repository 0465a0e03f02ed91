// tamber-archive-key <archive folder>: prints the key that opens the containers of a secured
// archive, for a user who wants to open them with an ordinary ZIP tool. The passcode is read from
// the terminal without echo (or as one line of standard input); the key goes to standard output
// only, never to a log.
#include <cstdio>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/ConsoleSecret.h"
#include "Platform/Win32/TextConversion.h"

int main(int argc, char** argv) {
  // The one argument is a folder; "--help" or any other option is not taken for one.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fputs("usage: tamber-archive-key <archive folder>  (passcode on standard input)\n",
               stderr);
    return 2;
  }
  const CString conf = CString::FromUtf8(argv[1]) + u"/Data/conf";
  CConfigSQL config;
  if (config.OpenConfigDB(conf, FALSE) != TAMBER_SUCCESS) {
    std::fprintf(stderr, "cannot open the configuration database of %s\n", argv[1]);
    return 1;
  }
  CString encrypted;
  const int found = config.GetEncryptedEncryptionKey(config.GetLastRowID(), encrypted);
  config.CloseConfigDB();
  if (found != TAMBER_SUCCESS || encrypted.IsEmpty()) {
    std::fputs("the archive holds no key: it is not secured\n", stderr);
    return 1;
  }
  std::u16string passcode;
  if (!platform::ReadSecretLine(u"Passcode: ", passcode)) return 1;
  CString key;
  if (!CUtility::DecryptData(passcode.c_str(), encrypted, key)) {
    std::fputs("wrong passcode\n", stderr);
    return 1;
  }
  std::printf("%s\n", key.ToUtf8().c_str());
  return 0;
}
