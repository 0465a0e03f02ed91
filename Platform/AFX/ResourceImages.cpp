/*
 * Finds the current resource module, then the file listed for the picture id, and loads it; a miss
 * at either step gives null.
 */
#include "Platform/AFX/ResourceImages.h"

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/ResourceLibrary.h"

HBITMAP AfxLoadResourceImage(int id) {
  auto module = platform::ui::FindResourceModule(AfxGetResourceHandle());
  if (!module) return nullptr;
  auto file = module->FindBitmapFile(id);
  if (!file) return nullptr;
  return static_cast<HBITMAP>(
      LoadImageW(nullptr, file->u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}
