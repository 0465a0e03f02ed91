// The idle test on the hidden window's timer that starts automatic runs and asks one to stop when
// the user is back, and the stop request of the toolbar commands.
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/UserInput.h"
#include "TamberAddIn/Connect.h"

LRESULT CConnect::CheckIdleAndStartArchiving(UINT, WPARAM, LPARAM) {
  if (m_bActiveManualRun || m_bHoldAutoRun) return 0;
  LASTINPUTINFO lastInput;
  GetLastInputInfo(&lastInput);
  DWORD dwNow = GetTickCount();
  // Unsigned 32-bit differences stay right across the wrap of the tick count.
  DWORD dwIdleSeconds = (dwNow - lastInput.dwTime) / 1000;
  DWORD dwSinceLastRun = (dwNow - m_dwLastRunTick.load()) / 1000;
  DWORD dwIdleTime = static_cast<DWORD>(m_Options.GetIdleTime());
  if (m_bActiveAutoRun) {
    if (dwIdleSeconds < dwIdleTime) m_bStopAutoRun = TRUE;
    return 0;
  }
  if (dwIdleSeconds < dwIdleTime || dwSinceLastRun < dwIdleTime) return 0;
  LOGGER::CBWFuncLog log(u"CConnect::CheckIdleAndStartArchiving");
  m_bActiveAutoRun = TRUE;
  // The handle of an earlier, ended run is not used again.
  if (m_hThread) CloseHandle(m_hThread);
  m_hThread = CreateArchiveThread();
  if (m_hThread) {
    log.WriteLog(CString(u"if( m_hThread )"));
    SetThreadPriority(m_hThread, THREAD_PRIORITY_IDLE);
  } else {
    m_bActiveAutoRun = FALSE;
  }
  return 0;
}

void CConnect::StopArchiving() {
  LOGGER::CBWFuncLog log(u"CConnect::StopArchiving");
  if (m_bActiveAutoRun) {
    log.WriteLog(CString(u"if( m_bActiveAutoRun )"));
    m_bStopAutoRun = TRUE;
  }
  if (m_bActiveManualRun) {
    log.WriteLog(CString(u"if( m_bActiveManualRun )"));
    m_bStopManualRun = TRUE;
  }
}
