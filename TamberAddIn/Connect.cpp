// The add-in object: construction, final construction and release, and its dispatch interface.
#include "TamberAddIn/Connect.h"

CConnect* g_pConnect = nullptr;

CConnect::CConnect() { g_pConnect = this; }

CConnect::~CConnect() { FinalRelease(); }

HRESULT CConnect::FinalConstruct() { return S_OK; }

void CConnect::FinalRelease() {}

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

HRESULT CConnect::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}
