// Stands in for OLE Automation's VARIANT with the kinds the system uses: empty, null, 16- and
// 32-bit integers, booleans, texts (BSTR), interface pointers and a boolean by reference (event
// arguments that cancel a default action). Does not provide SAFEARRAYs, dates, decimals, other
// by-reference kinds or VariantChangeType.
#pragma once

#include "Platform/Com/Bstr.h"
#include "Platform/Com/Unknown.h"

using VARTYPE = unsigned short;
using VARIANT_BOOL = short;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    SHORT iVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    struct IDispatch* pdispVal;
    VARIANT_BOOL* pboolVal;  // VT_BOOL | VT_BYREF: the callee writes through it
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* variant);
// Frees a BSTR or releases an interface and leaves VT_EMPTY; E_INVALIDARG for a null pointer.
HRESULT VariantClear(VARIANT* variant);
// Clears `target`, then copies `source` deeply (a new BSTR, an added reference).
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
