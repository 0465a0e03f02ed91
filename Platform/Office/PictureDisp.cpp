// Pictures made from bitmaps, owning them when asked to.
#include "Platform/Office/PictureDisp.h"

#include "Platform/Com/DispatchObject.h"
#include "Platform/Ui/ResourceLibrary.h"

namespace {

class PictureObject final : public platform::DispatchObject<IPictureDisp> {
 public:
  PictureObject(HBITMAP bitmap, bool own) : m_bitmap(bitmap), m_own(own) {}
  ~PictureObject() override {
    // A picture made without ownership leaves the bitmap to whoever supplied it, so that bitmap
    // must outlive the picture.
    if (m_own && m_bitmap) DeleteObject(m_bitmap);
  }
  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (handle == nullptr) return E_POINTER;
    *handle = static_cast<OLE_HANDLE>(reinterpret_cast<UINT_PTR>(m_bitmap));
    return S_OK;
  }
  HRESULT get_Type(short* type) override {
    if (type == nullptr) return E_POINTER;
    *type = static_cast<short>(PICTYPE_BITMAP);
    return S_OK;
  }
  HBITMAP Bitmap() const override { return m_bitmap; }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID_IPictureDisp;
  }

 private:
  HBITMAP m_bitmap;
  bool m_own;
};

}  // namespace

// Ownership passes only on success: the object is created after every check, so on an error return
// the caller still has to free the bitmap, even with own set.
HRESULT OleCreatePictureIndirect(PICTDESC* desc, REFIID iid, BOOL own, void** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (desc == nullptr || desc->picType != PICTYPE_BITMAP || desc->bmp.hbitmap == nullptr)
    return E_INVALIDARG;
  // One pointer serves all three interfaces because IPictureDisp derives singly from IDispatch,
  // and that from IUnknown; an interface outside this chain would need its own cast.
  if (iid != IID_IPictureDisp && iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
  *picture = static_cast<IPictureDisp*>(new PictureObject(desc->bmp.hbitmap, own != FALSE));
  return S_OK;
}
