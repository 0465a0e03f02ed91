// What the desktop search program's start-up needs to know of its other running instances: the
// shared instance section (the instance count and the first instance's main window), the
// hand-over of a later instance's command line to that window (WM_COPYDATA), and the product
// mutex that tells other processes the program runs.
//
// A hand-over can fail although a first window was recorded: the first instance may have ended
// without clearing it (a stale handle). Start-up then goes on as a full instance.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class IProgramInstances {
 public:
  virtual ~IProgramInstances() = default;
  // Counts this process in; the count including it.
  virtual LONG Enter() = 0;
  // Counts this process out.
  virtual void Leave() = 0;
  // How many other processes of the program are counted in now.
  virtual LONG OtherInstances() = 0;
  // TRUE when a first instance's main window is recorded.
  virtual BOOL HasFirstWindow() = 0;
  // Sends the command line to the first instance's main window: TRUE when that window took it.
  virtual BOOL HandOver(const CString& strCommandLine) = 0;
  // Records |hWnd| as the first instance's main window (done by the main dialog).
  virtual void SetFirstWindow(HWND hWnd) = 0;
  // Creates and holds the named product mutex until ReleaseProductMutex; FALSE when it fails.
  virtual BOOL HoldProductMutex(const CString& strName) = 0;
  virtual void ReleaseProductMutex() = 0;
};
