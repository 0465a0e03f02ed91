// Item lists of paths and the desktop folder that makes them.
#include "Platform/Ui/ShellNamespace.h"

#include <cstring>
#include <string>

#include "Platform/Com/Malloc.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/WinError.h"

namespace {

constexpr std::size_t kMaxPath = 260;

// The block: the first item's size, a mark that tells our lists from foreign memory, the path
// with its terminator, and the closing zero size that ends every item list.
constexpr USHORT kMagic = 0x7A11;
constexpr std::size_t kPathAt = 2 * sizeof(USHORT);

class DesktopFolder : public platform::ComObject<IShellFolder> {
 public:
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR displayName, ULONG* eaten,
                           PIDLIST_RELATIVE* list, ULONG*) override {
    if (list == nullptr) return E_POINTER;
    *list = nullptr;
    if (displayName == nullptr || *displayName == 0) return E_INVALIDARG;
    if (!PathFileExistsW(displayName)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::u16string_view path(displayName);
    *list = platform::ui::MakeItemList(path);
    if (*list == nullptr) return E_OUTOFMEMORY;
    if (eaten != nullptr) *eaten = static_cast<ULONG>(path.size());
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override { return iid == IID_IShellFolder; }
};

}  // namespace

namespace platform::ui {

PIDLIST_ABSOLUTE MakeItemList(std::u16string_view path) {
  const std::size_t bytes = kPathAt + (path.size() + 1) * sizeof(char16_t) + sizeof(USHORT);
  auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(bytes));
  if (block == nullptr) return nullptr;
  const auto cb = static_cast<USHORT>(bytes - sizeof(USHORT));
  const USHORT magic = kMagic, end = 0;
  const char16_t terminator = 0;
  std::memcpy(block, &cb, sizeof cb);
  std::memcpy(block + sizeof cb, &magic, sizeof magic);
  std::memcpy(block + kPathAt, path.data(), path.size() * sizeof(char16_t));
  std::memcpy(block + kPathAt + path.size() * sizeof(char16_t), &terminator, sizeof terminator);
  std::memcpy(block + bytes - sizeof end, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

}  // namespace platform::ui

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (folder == nullptr) return E_POINTER;
  *folder = platform::MakeCom<DesktopFolder>().Detach();
  return S_OK;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (list == nullptr || path == nullptr) return FALSE;
  path[0] = 0;
  const auto* block = reinterpret_cast<const unsigned char*>(list);
  USHORT magic = 0;
  std::memcpy(&magic, block + sizeof(USHORT), sizeof magic);
  if (magic != kMagic) return FALSE;
  // Measured first, so that a path that does not fit leaves nothing half copied.
  std::size_t length = 0;
  for (;; ++length) {
    char16_t c = 0;
    std::memcpy(&c, block + kPathAt + length * sizeof(char16_t), sizeof c);
    if (c == 0) break;
  }
  if (length >= kMaxPath) return FALSE;
  std::memcpy(path, block + kPathAt, (length + 1) * sizeof(char16_t));
  return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }
