// Stands in for the add-in designer's interface (the AddInDesignerObjects type library) that the
// mail client calls on every COM add-in it loads: _IDTExtensibility2 with its connect and
// disconnect modes. Interface only: the host program (tamber-mailhost run) is its caller.
#pragma once

#include "Platform/Com/Dispatch.h"

namespace AddInDesignerObjects {

enum ext_ConnectMode : long {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
};

enum ext_DisconnectMode : long {
  ext_dm_HostShutdown = 0,
  ext_dm_UserClosed = 1,
};

inline constexpr IID IID__IDTExtensibility2 = {
    0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// Slots in order after IDispatch's: OnConnection, OnDisconnection, OnAddInsUpdate,
// OnStartupComplete, OnBeginShutdown.
struct _IDTExtensibility2 : IDispatch {
  virtual HRESULT OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode,
                               IDispatch* AddInInst, SAFEARRAY** custom) = 0;
  virtual HRESULT OnDisconnection(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) = 0;
  virtual HRESULT OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT OnBeginShutdown(SAFEARRAY** custom) = 0;
};

}  // namespace AddInDesignerObjects
