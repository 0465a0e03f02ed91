// Stands in for OLE's picture object (olectl.h, ocidl.h) as the add-in uses it for toolbar
// pictures and masks: IPictureDisp holding one bitmap handle, which it owns when it was made with
// fOwn and frees on its last release. Not provided: icons, metafiles, rendering, persistence.
#pragma once

#include "Platform/Com/Dispatch.h"
#include "Platform/Win32/WinUser.h"

inline constexpr IID IID_IPictureDisp = {
    0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

inline constexpr UINT PICTYPE_BITMAP = 1;

struct IPictureDisp : IDispatch {
  virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT get_Type(short* type) = 0;
  // The bitmap itself (the handle above is its 32-bit form on Windows).
  virtual HBITMAP Bitmap() const = 0;
};

struct PICTDESC {
  UINT cbSizeofstruct = sizeof(PICTDESC);
  UINT picType = PICTYPE_BITMAP;
  struct {
    HBITMAP hbitmap = nullptr;
    void* hpal = nullptr;
  } bmp;
};

// A new picture of the bitmap in |desc| (PICTYPE_BITMAP only, else E_INVALIDARG); with |own| the
// picture frees the bitmap on its last release. |iid| must be IID_IPictureDisp or IID_IUnknown.
HRESULT OleCreatePictureIndirect(PICTDESC* desc, REFIID iid, BOOL own, void** picture);
