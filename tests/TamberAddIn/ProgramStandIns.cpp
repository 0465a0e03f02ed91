#include "tests/TamberAddIn/ProgramStandIns.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

namespace addin::test {

namespace fs = std::filesystem;

void WriteRecordingProgram(const fs::path& program, const fs::path& record) {
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::string> WaitForRecordedLines(const fs::path& record, size_t count) {
  std::vector<std::string> lines;
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    lines.clear();
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < limit);
  return lines;
}

std::u16string RegistryArchiveLocation() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Brindlewick\\Tamber Archive for Outlook 2", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char16_t buffer[1024] = {};
  DWORD size = sizeof buffer - sizeof(char16_t);
  LONG result =
      RegQueryValueExW(key, u"Location", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(buffer) : std::u16string();
}

}  // namespace addin::test
