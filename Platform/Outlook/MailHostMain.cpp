// tamber-mailhost: the mail-client host program (see MailHostCommands.h).
#include <iostream>

#include "Platform/Outlook/GlibLogRoute.h"
#include "Platform/Outlook/MailHostCommands.h"

int main(int argc, char** argv) {
  platform::outlook::RouteGlibLogToSystemLog();
  std::vector<std::string> args(argv + 1, argv + argc);
  return platform::outlook::RunMailHost(args, std::cout, std::cerr);
}
