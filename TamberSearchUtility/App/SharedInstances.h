// SharedInstances: the instance bookkeeping of the desktop search program across its running
// processes. The instance section is the platform's shared section of two words (the instance
// count, and a mark that a first instance's main dialog takes hand-overs); a later start reaches
// that dialog through a copy-data channel of the program's name, which the first instance opens
// for its main dialog. The product mutex is a named mutex held for the life of the instance.
//
// The first window's mark is cleared when its instance ends; a mark left by a crashed instance
// finds no listener, so the hand-over fails and the later start becomes a full instance.
// The user-interface thread only.
#pragma once

#include <memory>

#include "Platform/Win32/CopyDataChannel.h"
#include "Platform/Win32/SharedSection.h"
#include "TamberSearchUtility/App/IProgramInstances.h"

class SharedInstances : public IProgramInstances {
 public:
  SharedInstances();
  ~SharedInstances() override;

  LONG Enter() override;
  void Leave() override;
  LONG OtherInstances() override;
  BOOL HasFirstWindow() override;
  BOOL HandOver(const CString& strCommandLine) override;
  void SetFirstWindow(HWND hWnd) override;
  BOOL HoldProductMutex(const CString& strName) override;
  void ReleaseProductMutex() override;

 private:
  platform::SharedSection m_section;
  std::unique_ptr<platform::CopyDataListener> m_listener;
  HANDLE m_hProductMutex = nullptr;
  bool m_bCounted = false;
};
