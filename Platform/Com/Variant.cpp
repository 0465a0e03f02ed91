// VARIANT ownership: a VARIANT owns its BSTR and one reference of its interface pointer.
#include "Platform/Com/Variant.h"

// Manages what a VARIANT owns, with vt deciding whether the union holds a string to free, an
// interface to release or a plain value. VariantInit overwrites without releasing, so it suits
// fresh memory or contents already given up, while VariantClear releases first and then calls it.
// VariantCopy clears the target, copies the bits and then gives the target its own string or
// reference.
void VariantInit(VARIANT* variant) {
  if (!variant) return;
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
  variant->lVal = 0;
  variant->punkVal = nullptr;
}

HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_INVALIDARG;
  // The comparison is exact, so a kind combined with VT_BYREF is not released: its pointer is only
  // borrowed.
  if (variant->vt == VT_BSTR) {
    SysFreeString(variant->bstrVal);
  } else if ((variant->vt == VT_UNKNOWN || variant->vt == VT_DISPATCH) && variant->punkVal) {
    variant->punkVal->Release();
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (!target || !source) return E_INVALIDARG;
  if (target == source) return S_OK;
  VariantClear(target);
  *target = *source;
  if (source->vt == VT_BSTR && source->bstrVal) {
    target->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!target->bstrVal) {
      // Leaves VT_EMPTY rather than a VT_BSTR whose null pointer would pass for an empty text.
      VariantInit(target);
      return E_OUTOFMEMORY;
    }
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
    source->punkVal->AddRef();
  }
  return S_OK;
}
