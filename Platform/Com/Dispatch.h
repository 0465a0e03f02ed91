// Stands in for OLE Automation's late-bound interface (oaidl.h): IDispatch with DISPID, DISPPARAMS
// and EXCEPINFO, and the opaque SAFEARRAY that the add-in designer's calls pass through untouched.
// Type information (ITypeInfo) exists only as a name: GetTypeInfo answers E_NOTIMPL everywhere.
// Does not provide named arguments, by-reference coercion or SAFEARRAY element access.
#pragma once

#include "Platform/Com/Variant.h"

using DISPID = LONG;
using LCID = DWORD;
using OLE_HANDLE = UINT;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct ITypeInfo;
// Never looked into: the add-in designer hands the custom array over and nobody reads it.
struct SAFEARRAY;

// Arguments of Invoke, last argument first (rgvarg[0] is the last one), as Automation passes them.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO {
  WORD wCode = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  SCODE scode = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};
using LPDISPATCH = IDispatch*;
