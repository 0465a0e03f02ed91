// The shell's start of programs and documents, over the started processes of ChildProcesses.h.
#include "Platform/Win32/Processes.h"

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace {

BOOL Failed(SHELLEXECUTEINFOW* info, DWORD error, int code) {
  SetLastError(error);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
  return FALSE;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->lpFile == nullptr || *info->lpFile == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string verb = info->lpVerb ? info->lpVerb : u"open";
  // A null or empty verb both mean the default action.
  if (!verb.empty() && verb != u"open") return Failed(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
  std::u16string file = info->lpFile;
  bool isUrl = file.find(u"://") != std::u16string::npos;
  std::string program = isUrl ? std::string() : platform::FindProgramFile(file);
  std::vector<std::string> argv;
  if (!program.empty()) {
    argv = platform::SplitCommandLine(info->lpParameters ? info->lpParameters : u"");
    argv.insert(argv.begin(), program);
  } else {
    std::filesystem::path document = platform::ToFsPath(file);
    // With an error code, exists() answers false instead of throwing, so a path that cannot be
    // examined is reported as not found.
    std::error_code error;
    if (!isUrl && !std::filesystem::exists(document, error)) {
      return Failed(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    }
    argv.push_back(platform::DesktopOpener());
    argv.push_back(isUrl ? platform::Utf16ToUtf8(file) : document.string());
  }
  // nShow is passed on only for a program started directly; the desktop's opener gets -1.
  // GetLastError() below is read as an argument, before Failed sets the error again.
  auto process = platform::StartProcess(argv, {}, nullptr, program.empty() ? -1 : info->nShow);
  if (!process) return Failed(info, GetLastError(), SE_ERR_FNF);
  // ShellExecuteExW reports success as an instance value above 32, and callers may test for that
  // instead of the return value.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
  // A handle enters the table only on request, and the caller then has to close it. For a document
  // or URL it stands for the opener's process, which need not live as long as the program showing
  // the document.
  info->hProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS)
                       ? platform::HandleTable::Instance().Insert(process)
                       : nullptr;
  return TRUE;
}
