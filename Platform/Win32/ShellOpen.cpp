// The shell's open: programs and openers are started as every process is (ChildProcesses.h); the
// reaper that comes with each start keeps no zombie behind and nothing waits for a browser to end.
#include "Platform/Win32/ShellOpen.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/ChildProcesses.h"
#include "Platform/Win32/FilePath.h"

namespace {

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

// A program named "*.exe": Windows runs it rather than handing it to an opener.
bool NamesProgram(const CString& file) {
  return file.GetLength() > 4 && file.Right(4).CompareNoCase(u".exe") == 0;
}

}  // namespace

std::string platform::DesktopOpener() {
  const char* named = std::getenv("TAMBER_OPENER");
  return named != nullptr && *named != 0 ? named : "xdg-open";
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int showCommand) {
  if (verb != nullptr && CString(verb).CompareNoCase(u"open") != 0) return Result(SE_ERR_NOASSOC);
  if (file == nullptr || *file == 0) return Result(SE_ERR_NOASSOC);
  std::vector<std::string> args;
  std::string folder;
  if (NamesProgram(file)) {
    std::string program = platform::FindProgramFile(file);
    if (program.empty()) return Result(SE_ERR_FNF);
    args = platform::SplitCommandLine(parameters != nullptr ? parameters : u"");
    args.insert(args.begin(), program);
    if (directory != nullptr && *directory != 0) folder = platform::ToFsPath(directory).string();
  } else {
    args = {platform::DesktopOpener(), CString(file).ToUtf8()};
  }
  // A program takes the show state; the opener of a document or address is only a helper.
  if (!platform::StartProcess(args, folder, nullptr, NamesProgram(file) ? showCommand : -1)) {
    return Result(SE_ERR_FNF);
  }
  return Result(42);
}
