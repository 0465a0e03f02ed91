/*
 * Writes a shell script that logs its arguments, waits for the logged lines, and reads the archive
 * location from the registry.
 */
#include "tests/TamberAddIn/ProgramStandIns.h"

#include "tests/Support/WaitFor.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

namespace addin::test {

namespace fs = std::filesystem;

void WriteRecordingProgram(const fs::path& program, const fs::path& record) {
  fs::create_directories(program.parent_path());
  // "$*" joins the arguments with spaces into one line, and >> keeps the lines of earlier starts.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::string> WaitForRecordedLines(const fs::path& record, size_t count) {
  return tamber::test::WaitForLines(record, count);
}

std::u16string RegistryArchiveLocation() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Brindlewick\\Tamber Archive for Outlook 2", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char16_t buffer[1024] = {};
  // Holds back one character of the zeroed buffer, so the text ends in a null even if the stored
  // value has none.
  DWORD size = sizeof buffer - sizeof(char16_t);
  LONG result =
      RegQueryValueExW(key, u"Location", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(buffer) : std::u16string();
}

}  // namespace addin::test
