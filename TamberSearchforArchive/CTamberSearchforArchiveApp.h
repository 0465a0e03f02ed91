// The tray program's application object: takes the verb of the command line, writes config.xml,
// forwards the request of a later instance to the first one (bounded in time) and, in the first
// instance, creates the instance mutex and the hidden frame with its icon, loads the registry data,
// the installed application configuration and the theme, creates the launcher's two events, then
// lets the message loop dispatch the mode.
//
// One object per process, used on the user-interface thread; the frame calls back into it.
#pragma once

#include <memory>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CWinApp.h"
#include "Platform/Win32/CopyDataChannel.h"
#include "Platform/Win32/SharedSection.h"

class CAboutDlg;
class CMainFrame;

class CTamberSearchforArchiveApp : public CWinApp {
 public:
  CTamberSearchforArchiveApp();
  ~CTamberSearchforArchiveApp() override;

  // The command line after the program's name (empty: "-search").
  void SetCommandLine(const CString& strCommandLine) { m_strCommandLine = strCommandLine; }

  // TRUE: a first instance that runs its message loop; FALSE: the program ends (ExitInstance
  // still runs).
  BOOL InitInstance() override;
  int ExitInstance() override;
  // Stops the launcher, empties the temporary "TempBW_MSG" folder and closes the frame (the
  // message loop then ends).
  void Shutdown();
  // Shows the about box, or brings it to the front when it is open already.
  void OnAppAbout();

  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  // The instance counter and the first instance's window, as all instances see them.
  platform::SharedSection* GetInstanceSection() const { return m_pSection.get(); }

  // The about box while it is open.
  CAboutDlg* m_pAboutDlg = nullptr;
  // The program's own resources (menu, icon, about box): the data "TamberSearchforArchiveRes"
  // beside it; null when missing.
  HINSTANCE m_hResources = nullptr;
  HANDLE m_hInstanceMutex = nullptr;
  BOOL m_bShowMessages = TRUE;
  HANDLE m_hStartEvent = nullptr;
  HANDLE m_hExitEvent = nullptr;
  int m_nMode = 1;
  CString m_strModulePath;
  // The registry data and the installed application configuration (first instance only).
  CTDGlobalData m_GlobalData;

 private:
  void StartLogFile();
  // The mode of the command line; -1 for an invalid one.
  int ParseCommandLine();
  // A later instance hands its mode to the first one; FALSE when it finds none in time.
  BOOL ForwardToFirstInstance();
  // The theme's colours and the about box's header pictures, from the installed theme file (system
  // colours and no pictures in high contrast).
  void LoadTheme();
  void CreateEvents();

  CString m_strCommandLine;
  std::unique_ptr<platform::SharedSection> m_pSection;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<platform::CopyDataListener> m_pCopyDataListener;
  bool m_bCounted = false;
  // Only registry data this instance loaded is saved: a later instance must not write defaults
  // over the first one's values.
  bool m_bRegistryLoaded = false;
};
