// Stand-ins of the programs the add-in starts, for the tests: a small shell script in place of
// the tray program (or of the desktop's opener) that appends its arguments, one line per start,
// to a record file; and the wait for those lines, since the programs run on their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace addin::test {

// Writes an executable script at |program| that appends "$*" to |record|.
void WriteRecordingProgram(const std::filesystem::path& program,
                           const std::filesystem::path& record);
// The record's lines once it holds at least |count| of them, or what it holds after a generous
// limit (a failing test then shows the lines that did come).
std::vector<std::string> WaitForRecordedLines(const std::filesystem::path& record, size_t count);
// The registry value "Location" of the product key; empty when there is none.
std::u16string RegistryArchiveLocation();

}  // namespace addin::test
