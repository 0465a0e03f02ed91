// Storages over the shared tree. Every element operation checks the name first, so no name that a
// compound file cannot hold ever enters the tree.
#include "Platform/Ole/Storage.h"

#include <algorithm>

#include "Platform/Com/Malloc.h"
#include "Platform/Ole/CompoundFile.h"
#include "Platform/Ole/MemoryStream.h"

namespace platform::ole {
namespace {

// Exposes a tree of shared nodes as OLE structured storage. Opening a root either loads the tree
// from a backing or starts an empty one, and the storages and streams opened below it work
// directly on that tree. Changes are therefore visible to other objects open on the same nodes at
// once, and reach the backing when the root commits or when a writable direct-mode root is
// destroyed. Copying and moving go through the public interfaces, so the target may be another
// implementation. The helper here reads the access mode from the low two bits, where STGM_READ is
// 0.
bool IsWritableMode(DWORD mode) { return (mode & 3) != STGM_READ; }

// An element without a storage pointer is taken to be a stream. The name is allocated for the
// receiver to free, and a null name is the sign that memory ran out.
STATSTG Describe(const std::u16string& name, const StorageElement& element) {
  STATSTG stat{};
  stat.pwcsName = CoTaskMemName(name);
  if (element.storage) {
    stat.type = STGTY_STORAGE;
    stat.clsid = element.storage->clsid;
    stat.grfStateBits = element.storage->stateBits;
  } else {
    stat.type = STGTY_STREAM;
    stat.cbSize.QuadPart = element.stream->size();
  }
  return stat;
}

// A snapshot of a storage's elements at the time EnumElements was called.
class ElementEnumerator final : public ComObject<IEnumSTATSTG> {
 public:
  explicit ElementEnumerator(std::shared_ptr<const StorageNode> node) : m_node(std::move(node)) {
    // Only the names are copied. Next looks each one up again, so it reports current data, and
    // changes to the tree between calls cannot leave it with a stale iterator.
    for (const auto& [name, element] : m_node->children) m_names.push_back(name);
  }

  HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
    if (!elements) return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    while (done < count && m_next < m_names.size()) {
      auto found = m_node->children.find(m_names[m_next++]);
      if (found == m_node->children.end()) continue;  // destroyed since the snapshot
      elements[done] = Describe(found->first, found->second);
      if (!elements[done].pwcsName) return STG_E_INSUFFICIENTMEMORY;
      ++done;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    std::size_t left = m_names.size() - m_next;
    // Stops at the end: with 5 names and m_next at 3, skipping 4 leaves m_next at 5 and returns
    // S_FALSE.
    m_next += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_next = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    auto* copy = new ElementEnumerator(m_node);
    copy->m_next = m_next;
    *clone = copy;
    return S_OK;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IEnumSTATSTG; }

 private:
  std::shared_ptr<const StorageNode> m_node;
  std::vector<std::u16string> m_names;
  std::size_t m_next = 0;
};

// `excludedNames` is an array ended by a null pointer. Two names match when neither sorts before
// the other, so equality follows ElementNameLess and not a plain comparison.
bool IsExcluded(const std::u16string& name, SNB excludedNames) {
  if (!excludedNames) return false;
  for (SNB entry = excludedNames; *entry; ++entry) {
    if (!ElementNameLess{}(name, *entry) && !ElementNameLess{}(*entry, name)) return true;
  }
  return false;
}

HRESULT CopyStream(IStream* source, IStream* target) {
  ULARGE_INTEGER all;
  // CopyTo stops at the end of the source, so the largest count means everything. The seek comes
  // first because CopyTo starts at the current position.
  all.QuadPart = ~0ull;
  LARGE_INTEGER start{};
  HRESULT hr = source->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  return source->CopyTo(target, all, nullptr, nullptr);
}

}  // namespace

HRESULT Storage::OpenRoot(std::unique_ptr<StorageBacking> backing, DWORD mode, bool create,
                          IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  auto root = std::make_shared<StorageRoot>();
  root->backing = std::move(backing);
  root->transacted = (mode & STGM_TRANSACTED) != 0;
  root->writable = IsWritableMode(mode);
  root->tree = std::make_shared<StorageNode>();
  if (create) {
    // Refused before Store runs, so a read-only create does not empty what the backing holds.
    if (!root->writable) return STG_E_INVALIDFLAG;
    if (root->backing) {
      // The empty tree is stored at once, even in transacted mode, so the compound file exists
      // before the first commit and a medium that cannot be written shows up here.
      HRESULT hr = root->backing->Store(*root->tree);
      if (FAILED(hr)) return hr;
    }
  } else if (root->backing) {
    std::vector<std::uint8_t> bytes;
    HRESULT hr = root->backing->Load(bytes);
    if (SUCCEEDED(hr)) hr = LoadCompoundFile(bytes, *root->tree);
    if (FAILED(hr)) return hr;
  }
  // Copied out before `root` is moved from: the order in which the constructor's arguments are
  // evaluated is unspecified, so reading root->tree within that call could meet a null pointer.
  auto node = root->tree;
  bool writable = root->writable;
  *storage = new Storage(std::move(root), std::move(node), std::u16string(), true, writable);
  return S_OK;
}

Storage::Storage(std::shared_ptr<StorageRoot> root, std::shared_ptr<StorageNode> node,
                 std::u16string name, bool isRoot, bool writable)
    : m_root(std::move(root)),
      m_node(std::move(node)),
      m_name(std::move(name)),
      m_isRoot(isRoot),
      m_writable(writable) {}

Storage::~Storage() {
  // A direct-mode root writes its changes when it goes, as a direct compound file has them on
  // disk already; a failure here has nobody to report to.
  if (m_isRoot && !m_root->transacted && m_root->writable) Commit(STGC_DEFAULT);
}

HRESULT Storage::CheckName(const OLECHAR* name, std::u16string& checked) const {
  if (!name) return STG_E_INVALIDPOINTER;
  checked = name;
  return IsValidElementName(checked) ? S_OK : STG_E_INVALIDNAME;
}

// Shared first step of the functions that add an element: checks the name, then write access, then
// clears the slot, so that the caller's emplace does not meet an existing entry. `checked`
// receives the name to insert.
HRESULT Storage::MakeRoomForElement(const OLECHAR* name, DWORD mode, std::u16string& checked) {
  HRESULT hr = CheckName(name, checked);
  if (FAILED(hr)) return hr;
  if (!m_writable) return STG_E_ACCESSDENIED;
  auto found = m_node->children.find(checked);
  if (found != m_node->children.end()) {
    // An element of that name is replaced only when the caller asked for it.
    if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    // Objects already open on the replaced element go on working on the old node or bytes, which
    // are no longer in the tree.
    m_node->children.erase(found);
  }
  return S_OK;
}

HRESULT Storage::CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  std::u16string checked;
  HRESULT hr = MakeRoomForElement(name, mode, checked);
  if (FAILED(hr)) return hr;
  auto bytes = std::make_shared<StreamBytes>();
  m_node->children.emplace(checked, StorageElement{nullptr, bytes});
  *stream = new MemoryStream(bytes, checked, true);
  return S_OK;
}

// Adds an element that refers to the caller's bytes instead of copying them, replacing an element
// of that name. `bytes` must stay alive and in place while this tree can still be read, stored or
// cloned.
HRESULT Storage::LendStream(const OLECHAR* name, const StreamBytes& bytes) {
  std::u16string checked;
  HRESULT hr = MakeRoomForElement(name, STGM_CREATE, checked);
  if (FAILED(hr)) return hr;
  // Owns nothing: the lender keeps the bytes alive for as long as the tree is written from.
  std::shared_ptr<StreamBytes> lent(std::shared_ptr<StreamBytes>(),
                                    const_cast<StreamBytes*>(&bytes));
  m_node->children.emplace(checked, StorageElement{nullptr, std::move(lent)});
  return S_OK;
}

HRESULT Storage::OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  *stream = nullptr;
  std::u16string checked;
  HRESULT hr = CheckName(name, checked);
  if (FAILED(hr)) return hr;
  auto found = m_node->children.find(checked);
  if (found == m_node->children.end() || !found->second.stream) return STG_E_FILENOTFOUND;
  bool writable = IsWritableMode(mode);
  // A child may be opened with less access than its parent, but not with more.
  if (writable && !m_writable) return STG_E_ACCESSDENIED;
  *stream = new MemoryStream(found->second.stream, found->first, writable);
  return S_OK;
}

HRESULT Storage::CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  std::u16string checked;
  HRESULT hr = MakeRoomForElement(name, mode, checked);
  if (FAILED(hr)) return hr;
  auto node = std::make_shared<StorageNode>();
  m_node->children.emplace(checked, StorageElement{node, nullptr});
  *storage = new Storage(m_root, node, checked, false, true);
  return S_OK;
}

HRESULT Storage::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                             DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (priority || exclude) return STG_E_INVALIDFUNCTION;
  std::u16string checked;
  HRESULT hr = CheckName(name, checked);
  if (FAILED(hr)) return hr;
  auto found = m_node->children.find(checked);
  if (found == m_node->children.end() || !found->second.storage) return STG_E_FILENOTFOUND;
  bool writable = IsWritableMode(mode);
  if (writable && !m_writable) return STG_E_ACCESSDENIED;
  *storage = new Storage(m_root, found->second.storage, found->first, false, writable);
  return S_OK;
}

HRESULT Storage::CopyTo(DWORD excludedIidCount, const IID* excludedIids, SNB excludedNames,
                        IStorage* target) {
  if (!target) return STG_E_INVALIDPOINTER;
  if (target == this) return STG_E_ACCESSDENIED;
  return CopyStorage(this, excludedIidCount, excludedIids, excludedNames, target);
}

// Serves both copy and move: the element is first copied to `target` under the new name, and it is
// removed here only after the whole copy succeeded.
HRESULT Storage::MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                               DWORD flags) {
  if (!target || !newName) return STG_E_INVALIDPOINTER;
  std::u16string checked;
  HRESULT hr = CheckName(name, checked);
  if (FAILED(hr)) return hr;
  auto found = m_node->children.find(checked);
  if (found == m_node->children.end()) return STG_E_FILENOTFOUND;
  // Checked before copying, because DestroyElement would refuse only after the copy was already in
  // the target.
  if (flags == STGMOVE_MOVE && !m_writable) return STG_E_ACCESSDENIED;
  if (found->second.storage) {
    ComPtr<IStorage> source;
    ComPtr<IStorage> copy;
    hr = OpenStorage(name, nullptr, STGM_READ, nullptr, 0, source.Out());
    if (SUCCEEDED(hr))
      hr = target->CreateStorage(newName, STGM_CREATE | STGM_READWRITE, 0, 0, copy.Out());
    if (SUCCEEDED(hr)) hr = CopyStorage(source.get(), 0, nullptr, nullptr, copy.get());
  } else {
    ComPtr<IStream> source;
    ComPtr<IStream> copy;
    hr = OpenStream(name, nullptr, STGM_READ, 0, source.Out());
    if (SUCCEEDED(hr))
      hr = target->CreateStream(newName, STGM_CREATE | STGM_READWRITE, 0, 0, copy.Out());
    if (SUCCEEDED(hr)) hr = CopyStream(source.get(), copy.get());
  }
  if (FAILED(hr)) return hr;
  return flags == STGMOVE_MOVE ? DestroyElement(name) : S_OK;
}

// A child has nothing to save: its changes are already in the shared tree, which goes out whole
// when the root commits. Without a backing, a transacted root keeps a clone of the tree, and
// Revert goes back to it.
HRESULT Storage::Commit(DWORD) {
  if (!m_isRoot) return S_OK;
  if (!m_root->writable) return STG_E_ACCESSDENIED;
  if (!m_root->backing) {
    if (m_root->transacted) m_root->committed = CloneTree(*m_root->tree);
    return S_OK;
  }
  return m_root->backing->Store(*m_root->tree);
}

// Drops changes since the last commit by building a second tree from the backing or the committed
// clone. A direct root or a child returns S_OK and keeps its changes. An in-memory root without a
// commit goes back to an empty tree.
HRESULT Storage::Revert() {
  if (!m_isRoot || !m_root->transacted) return S_OK;
  auto tree = std::make_shared<StorageNode>();
  if (!m_root->backing && m_root->committed) {
    tree = CloneTree(*m_root->committed);
  } else if (m_root->backing) {
    std::vector<std::uint8_t> bytes;
    HRESULT hr = m_root->backing->Load(bytes);
    if (SUCCEEDED(hr)) hr = LoadCompoundFile(bytes, *tree);
    if (FAILED(hr)) return hr;
  }
  // Swapped only after loading succeeded, so a failed Revert leaves the current tree in use.
  // m_node has to follow m_root->tree, or this storage would go on showing the old nodes; objects
  // opened earlier below it still hold those.
  m_root->tree = tree;
  m_node = tree;
  return S_OK;
}

HRESULT Storage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) {
  if (!elements) return STG_E_INVALIDPOINTER;
  *elements = new ElementEnumerator(m_node);
  return S_OK;
}

HRESULT Storage::DestroyElement(const OLECHAR* name) {
  std::u16string checked;
  HRESULT hr = CheckName(name, checked);
  if (FAILED(hr)) return hr;
  if (!m_writable) return STG_E_ACCESSDENIED;
  return m_node->children.erase(checked) ? S_OK : STG_E_FILENOTFOUND;
}

HRESULT Storage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName) {
  std::u16string from, to;
  HRESULT hr = CheckName(oldName, from);
  if (SUCCEEDED(hr)) hr = CheckName(newName, to);
  if (FAILED(hr)) return hr;
  if (!m_writable) return STG_E_ACCESSDENIED;
  auto found = m_node->children.find(from);
  if (found == m_node->children.end()) return STG_E_FILENOTFOUND;
  if (m_node->children.count(to)) return STG_E_FILEALREADYEXISTS;
  // The element is moved out before erase destroys its entry; a map key cannot be changed in
  // place, so a rename is an erase and an insert.
  StorageElement element = std::move(found->second);
  m_node->children.erase(found);
  m_node->children.emplace(to, std::move(element));
  return S_OK;
}

HRESULT Storage::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                 const FILETIME*) {
  // Compound files written here carry no element times; accepting the call keeps callers going.
  return S_OK;
}

HRESULT Storage::SetClass(REFCLSID clsid) {
  if (!m_writable) return STG_E_ACCESSDENIED;
  m_node->clsid = clsid;
  return S_OK;
}

HRESULT Storage::SetStateBits(DWORD bits, DWORD mask) {
  if (!m_writable) return STG_E_ACCESSDENIED;
  // Only the bits set in `mask` change. With state 0x0F, mask 0x03 and bits 0x05, the kept part is
  // 0x0C, the new part 0x01 and the result 0x0D.
  m_node->stateBits = (m_node->stateBits & ~mask) | (bits & mask);
  return S_OK;
}

HRESULT Storage::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STORAGE;
  stat->clsid = m_node->clsid;
  stat->grfStateBits = m_node->stateBits;
  stat->grfMode =
      (m_writable ? STGM_READWRITE : STGM_READ) | (m_root->transacted ? STGM_TRANSACTED : 0);
  if (!(flags & STATFLAG_NONAME)) {
    stat->pwcsName = CoTaskMemName(m_name);
    if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

ComPtr<IStorage> MakeMemoryStorage() {
  ComPtr<IStorage> storage;
  // The null backing keeps commits in memory, and the transacted mode is what makes Commit keep a
  // clone for Revert.
  Storage::OpenRoot(nullptr, STGM_READWRITE | STGM_TRANSACTED, true, storage.Out());
  return storage;
}

// Copies the class and the elements of `source` into `target`, adding to what is there and
// replacing elements of equal name. The first error ends the copy and is returned.
HRESULT CopyStorage(IStorage* source, DWORD excludedIidCount, const IID* excludedIids,
                    SNB excludedNames, IStorage* target) {
  if (!source || !target) return STG_E_INVALIDPOINTER;
  bool skipStorages = false, skipStreams = false;
  for (DWORD i = 0; excludedIids && i < excludedIidCount; ++i) {
    skipStorages |= excludedIids[i] == IID_IStorage;
    skipStreams |= excludedIids[i] == IID_IStream;
  }
  STATSTG own{};
  HRESULT hr = source->Stat(&own, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) hr = target->SetClass(own.clsid);
  if (FAILED(hr)) return hr;
  ComPtr<IEnumSTATSTG> elements;
  hr = source->EnumElements(0, nullptr, 0, elements.Out());
  if (FAILED(hr)) return hr;
  STATSTG element{};
  ULONG fetched = 0;
  while (SUCCEEDED(hr) && elements->Next(1, &element, &fetched) == S_OK && fetched == 1) {
    // The name is copied and its allocation freed at once, so that neither `continue` nor an error
    // below can leak it.
    std::u16string name = element.pwcsName;
    CoTaskMemFree(element.pwcsName);
    if (IsExcluded(name, excludedNames)) continue;
    if (element.type == STGTY_STORAGE && !skipStorages) {
      ComPtr<IStorage> from, to;
      // OLE's own storages demand STGM_SHARE_EXCLUSIVE when a child element is opened; the
      // storages here ignore it.
      hr = source->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                               from.Out());
      if (SUCCEEDED(hr))
        hr = target->CreateStorage(name.c_str(), STGM_CREATE | STGM_READWRITE, 0, 0, to.Out());
      // The exclusions hold for the top level only: no list is passed on, so a stream inside a
      // copied storage is copied even when IID_IStream is excluded.
      if (SUCCEEDED(hr)) hr = CopyStorage(from.get(), 0, nullptr, nullptr, to.get());
    } else if (element.type == STGTY_STREAM && !skipStreams) {
      ComPtr<IStream> from, to;
      hr = source->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                              from.Out());
      if (SUCCEEDED(hr))
        hr = target->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE, 0, 0, to.Out());
      if (SUCCEEDED(hr)) hr = CopyStream(from.get(), to.get());
    }
  }
  return hr;
}

}  // namespace platform::ole
