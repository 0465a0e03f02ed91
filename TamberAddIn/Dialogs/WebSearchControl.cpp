#include "TamberAddIn/Dialogs/WebSearchControl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/Processes.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Time.h"

namespace {

constexpr const char16_t* kTrayMutex = u"{74946822-1922-4429-99D9-DDE6B21AC397}";
constexpr const char16_t* kLauncherMutex = u"{0F8BFAD4-350A-41bb-91C6-1D5644A5410D}";
constexpr int kLauncherTests = 6;
constexpr DWORD kLauncherTestPauseMs = 500;

// Starts the tray program with |pszCommand|; the shell's result (above 32 on success).
int StartTrayProgram(const CString& strProgram, const char16_t* pszCommand, HWND hOwner,
                     int nShow) {
  SHELLEXECUTEINFOW info;
  info.hwnd = hOwner;
  info.lpVerb = u"open";
  info.lpFile = strProgram;
  info.lpParameters = pszCommand;
  info.nShow = nShow;
  if (ShellExecuteExW(&info)) return 33;
  return static_cast<int>(GetLastError());
}

}  // namespace

BOOL IsNamedMutexHeld(const char16_t* pszName) {
  auto path = platform::RuntimeFolder() / platform::Utf16ToUtf8(pszName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return FALSE;
  BOOL bHeld = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK ? TRUE : FALSE;
  close(fd);
  return bHeld;
}

CWebSearchPause::CWebSearchPause(const CString& strProgramFolder, HWND hOwner)
    : m_strTrayProgram(strProgramFolder + u"\\TamberSearchforArchive.exe"), m_hOwner(hOwner) {
  LOGGER::CBWFuncLog log(u"CWebSearchPause");
  if (!IsNamedMutexHeld(kTrayMutex)) return;
  int nResult = StartTrayProgram(m_strTrayProgram, u"-stopserver", hOwner, SW_HIDE);
  if (nResult <= 32) {
    log.LogFormat(u"Closing server failed, returned=%d", nResult);
    return;
  }
  for (int i = 0; i < kLauncherTests; ++i) {
    if (!IsNamedMutexHeld(kLauncherMutex)) {
      m_bStopped = TRUE;
      return;
    }
    Sleep(kLauncherTestPauseMs);
  }
}

CWebSearchPause::~CWebSearchPause() {
  if (!m_bStopped) return;
  LOGGER::CBWFuncLog log(u"~CWebSearchPause");
  int nResult = StartTrayProgram(m_strTrayProgram, u"-startserver", m_hOwner, SW_SHOWNORMAL);
  if (nResult <= 32) log.LogFormat(u"Starting server failed, returned=%d", nResult);
}
