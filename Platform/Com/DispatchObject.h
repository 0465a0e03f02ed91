// Base of the stand-in objects whose interface is a dual (IDispatch-derived) interface that the
// system calls through its vtable only: the reference count and QueryInterface of ComObject, and
// IDispatch answering that it has no type information and no late-bound members.
#pragma once

#include "Platform/Com/Dispatch.h"
#include "Platform/Com/Unknown.h"

namespace platform {

template <class Interface>
class DispatchObject : public ComObject<Interface> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace platform
