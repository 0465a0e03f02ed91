// CTamberSearchUtilityApp: the desktop search program's application object. InitInstance
// prepares what the main dialog needs (log file, install folder, registry data, the encrypted
// application configuration, product mutex, resource library, the version-1 user options, the
// optional access password, the user name and a private temporary folder) and runs the main
// dialog; a later start while a first instance shows its main window hands its command line over
// and ends. ExitInstance releases whatever start-up acquired, on every path.
//
// The temporary folder for opened messages is the fixed folder "TamberSearchUtility" in the
// user's private temporary folder: start-up empties it, so decrypted messages that a crashed run
// left there are removed at the next start, and the end of the main dialog empties it again;
// both only when no other instance runs (its opened messages stay until it ends). The pages, the
// theme and the password dialogs come through the virtual hooks.
// The user-interface thread only.
#pragma once

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CWinApp.h"
#include "Platform/Win32/CString.h"
#include "TamberSearchUtility/Archive1/COptions.h"

class IProgramInstances;

class CTamberSearchUtilityApp : public CWinApp {
 public:
  // |instances| outlives the application object.
  CTamberSearchUtilityApp(IProgramInstances& instances, const CString& strCommandLine);
  ~CTamberSearchUtilityApp() override;

  // Runs start-up and the main dialog; FALSE always once it is over (the program then ends).
  BOOL InitInstance() override;
  int ExitInstance() override;

  // What start-up reached, for the program's end and for tests.
  enum class Outcome {
    NotStarted,
    HandedOver,
    NoModule,
    NoConfig,
    NoResources,
    AccessRefused,
    Ran
  };
  Outcome GetOutcome() const { return m_outcome; }
  // The main dialog takes later starts' hand-overs from now on.
  void SetFirstWindow(HWND hWnd);

  CTDGlobalData m_GlobalData;
  archive1::COptions m_Options;
  CString m_strPath;
  CString m_strUser;
  CString m_strTempFolder;
  CString m_strUserOptionsPath;
  CString m_strCustomOptionsPath;
  int m_nExitCode = 0;
  HMODULE m_hResourceLibrary = nullptr;

 protected:
  // The access-password dialog's result: IDOK when the user typed |strStored|'s password. The
  // program's dialogs override it; without them the program cannot check, so it refuses.
  virtual INT_PTR QueryAccessPassword(const CString& strStored);
  // Runs the main dialog modally on the given start page.
  virtual void RunMainDialog(int nStartPage);

 private:
  bool StartLog();
  bool FindInstallFolder();
  bool LoadResources();
  void LoadOptions();
  void ReadUserName();
  void MakeTempFolder();
  void EmptyTempFolder();
  void ShowMessage(const char16_t* text) const;

  IProgramInstances& m_instances;
  CString m_strCommandLine;
  Outcome m_outcome = Outcome::NotStarted;
  bool m_bCounted = false;
  bool m_bRegistryLoaded = false;
  bool m_bHoldsMutex = false;
};
