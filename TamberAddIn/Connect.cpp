// The add-in object: construction, final construction and release, and its dispatch interface.
#include "TamberAddIn/Connect.h"

#include "Platform/Win32/Timers.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ComModule.h"

CConnect* g_pConnect = nullptr;

namespace {
// Timer 1 of the hidden window drives the idle check.
constexpr UINT_PTR kIdleTimerId = 1;
constexpr UINT kIdleTimerPeriodMs = 5000;
}  // namespace

CConnect::CConnect() {
  _Module.Lock();
  ++_Module.m_nObjects;
  g_pConnect = this;
}

CConnect::~CConnect() {
  FinalRelease();
  // Left to here when a run thread outlasted the disconnection: it held the last reference.
  if (m_bRunObjectsLeftToRun) ReleaseRunObjects();
  // A connection that failed half-way is released without OnDisconnection: sinks it had advised
  // may still be held by their sources, and must not call into this object any more.
  for (auto& sink : m_eventSinks) {
    if (sink) sink->DropHandler();
  }
  --_Module.m_nObjects;
  _Module.Unlock();
}

HRESULT CConnect::FinalConstruct() {
  m_hWndHidden = m_winHidden.Create();
  m_uTimerId = m_hWndHidden ? SetTimer(m_hWndHidden, kIdleTimerId, kIdleTimerPeriodMs, nullptr) : 0;
  return S_OK;
}

void CConnect::FinalRelease() {
  if (m_hWndHidden == nullptr) return;
  KillTimer(m_hWndHidden, kIdleTimerId);
  m_winHidden.DestroyWindow();
  m_hWndHidden = nullptr;
  m_uTimerId = 0;
}

bool CConnect::Implements(REFIID iid) const {
  return iid == IID_IDispatch || iid == AddInDesignerObjects::IID__IDTExtensibility2;
}

HRESULT CConnect::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CConnect::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CConnect::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

// The mail client calls the add-in through its vtable only.
HRESULT CConnect::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}
