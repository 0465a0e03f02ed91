// The desktop search program's entry point: the application object's start-up and end. The
// command line matters only as the data a later start hands to the first instance.
#include <string>

#include "Platform/Win32/TextConversion.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityUiApp.h"
#include "TamberSearchUtility/App/SharedInstances.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  SharedInstances instances;
  CTamberSearchUtilityUiApp app(instances, platform::Utf8ToUtf16(line).c_str());
  app.InitInstance();
  return app.ExitInstance();
}
