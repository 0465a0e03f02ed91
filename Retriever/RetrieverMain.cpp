// The retriever program: Retriever <archive Data folder> <store name> <folder name> [password].
#include <cstdio>
#include <vector>

#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Win32/ConsoleSecret.h"
#include "Platform/Win32/TextConversion.h"
#include "Retriever/CRetriever.h"

int main(int argc, char** argv) {
  // Other programs wait for the add-in's writers through SQLite's own time-out.
  CppSQLite3DB::SetBusyPolicy(CppSQLite3DB::BusyPolicy::Timeout);
  std::vector<CString> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(platform::Utf8ToUtf16(argv[i]).c_str());
  CRetriever retriever(
      [](const CString& text) {
        std::fputs(platform::Utf16ToUtf8(text.GetString()).c_str(), stdout);
        std::fflush(stdout);
      },
      [](CString& password) {
        std::u16string line;
        // Every report ends without its line break: the prompt begins a line of its own.
        if (!platform::ReadSecretLine(u"\nPassword: ", line)) return false;
        password = line.c_str();
        return true;
      });
  const int nExit = retriever.Run(args);
  std::fputs("\n", stdout);
  return nExit;
}
