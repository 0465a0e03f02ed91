// The chain of extension libraries and the resource search over it.
#include "Platform/AFX/CDynLinkLibrary.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/ResourceLibrary.h"

namespace {

// The chain outlives every library's unload (it is never destroyed): libraries leave it from
// their own static destructors, whose order against this file's is not known.
struct Chain {
  std::mutex mutex;  // guards libraries
  std::vector<CDynLinkLibrary*> libraries;
};
Chain& TheChain() {
  static Chain* chain = new Chain;
  return *chain;
}

bool HoldsString(HINSTANCE module, UINT id) {
  // A null handle holds nothing, so a module state without a resource handle falls through to the
  // chain.
  if (module == nullptr) return false;
  auto resources = platform::ui::FindResourceModule(module);
  return resources && resources->FindString(id) != nullptr;
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
  if (module == nullptr) return FALSE;
  state.hModule = module;
  state.hResource = module;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
  // The libraries are gathered under the lock but deleted after it is released: the destructor
  // takes the same mutex, which is not recursive, so deleting inside the block would deadlock.
  std::vector<CDynLinkLibrary*> mine;
  {
    std::lock_guard lock(TheChain().mutex);
    for (CDynLinkLibrary* library : TheChain().libraries) {
      if (library->m_hModule == state.hModule) mine.push_back(library);
    }
  }
  for (CDynLinkLibrary* library : mine) delete library;  // leaves the chain in its destructor
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state)
    : m_hModule(state.hModule), m_hResource(state.hResource) {
  std::lock_guard lock(TheChain().mutex);
  TheChain().libraries.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  std::lock_guard lock(TheChain().mutex);
  std::erase(TheChain().libraries, this);
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
  if (HoldsString(AfxGetResourceHandle(), id)) return AfxGetResourceHandle();
  // The handles are copied in joining order so that the resource look-ups run without holding the
  // mutex.
  std::vector<HINSTANCE> resources;
  {
    std::lock_guard lock(TheChain().mutex);
    for (CDynLinkLibrary* library : TheChain().libraries) resources.push_back(library->m_hResource);
  }
  // The search stops at the first match: if two libraries both hold the string, the one that
  // joined earlier wins.
  auto found = std::find_if(resources.begin(), resources.end(),
                            [&](HINSTANCE module) { return HoldsString(module, id); });
  return found != resources.end() ? *found : nullptr;
}

BOOL AfxLoadString(UINT id, CString& text) {
  // Emptied first, so that each failing return below leaves an empty text.
  text.Empty();
  HINSTANCE module = AfxFindStringResourceHandle(id);
  if (module == nullptr) return FALSE;
  const char16_t* view = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource's own
  // text in view. That text need not end in a null, so the returned length decides how much is
  // copied.
  int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&view), 0);
  // A string that is present but empty is also reported as FALSE.
  if (length <= 0 || view == nullptr) return FALSE;
  text = CString(view, length);
  return TRUE;
}

int AfxExtensionLibraryCount() {
  std::lock_guard lock(TheChain().mutex);
  return static_cast<int>(TheChain().libraries.size());
}
