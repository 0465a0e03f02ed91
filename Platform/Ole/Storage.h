// Stands in for OLE's structured storage objects (the IStorage of StgOpenStorage and friends):
// storages and streams over the in-memory storage tree, loaded from a backing (a file, lock bytes,
// or nothing) and written back to it as a compound file.
//
// Transactions: the root storage is the only transaction. Changes made anywhere below it land in
// the tree at once and reach the backing only when the root commits (transacted mode) or when the
// root commits or is released (direct mode). Commit and Revert of a nested storage do nothing;
// Revert of the root reloads from the backing, after which storages and streams opened before it
// no longer belong to the tree. Not thread-safe; region locks, element times and the
// STGM_SIMPLE/STGM_PRIORITY modes are not supported.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Com/Storage.h"
#include "Platform/Ole/StorageTree.h"

namespace platform::ole {

// Where a root storage's compound file lives.
class StorageBacking {
 public:
  virtual ~StorageBacking() = default;
  // The whole compound file; an empty vector for an empty medium.
  virtual HRESULT Load(std::vector<std::uint8_t>& bytes) = 0;
  // Replaces the whole compound file with `tree` written as one (SaveCompoundFile), its bytes
  // going to the medium as they are written.
  virtual HRESULT Store(const StorageNode& tree) = 0;
};

// What a root storage and every storage opened beneath it share.
struct StorageRoot {
  std::unique_ptr<StorageBacking> backing;  // null: the storage lives only in memory
  std::shared_ptr<StorageNode> tree;
  // Without a backing, the tree as of the last commit (null: nothing committed yet), so that
  // Revert has something to go back to.
  std::shared_ptr<StorageNode> committed;
  bool transacted = false;
  bool writable = false;
};

class Storage final : public ComObject<IStorage> {
 public:
  // A root storage over `backing` (may be null) in `mode` (STGM_ flags). With `create` the
  // storage starts empty and is stored at once, as a new compound file is; otherwise it is
  // loaded, failing as LoadCompoundFile does.
  static HRESULT OpenRoot(std::unique_ptr<StorageBacking> backing, DWORD mode, bool create,
                          IStorage** storage);

  Storage(std::shared_ptr<StorageRoot> root, std::shared_ptr<StorageNode> node, std::u16string name,
          bool isRoot, bool writable);
  ~Storage() override;

  HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                       IStream** stream) override;
  HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                     IStream** stream) override;
  HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                        IStorage** storage) override;
  HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                      DWORD reserved, IStorage** storage) override;
  HRESULT CopyTo(DWORD excludedIidCount, const IID* excludedIids, SNB excludedNames,
                 IStorage* target) override;
  HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                        DWORD flags) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                       IEnumSTATSTG** elements) override;
  HRESULT DestroyElement(const OLECHAR* name) override;
  HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
  HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                          const FILETIME* modified) override;
  HRESULT SetClass(REFCLSID clsid) override;
  HRESULT SetStateBits(DWORD bits, DWORD mask) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;

  // The tree below this storage, as it is now.
  const StorageNode& Node() const { return *m_node; }
  // Adds (or replaces) stream `name` reading `bytes` where they are instead of a copy of them: for
  // a tree built only to be written out (SaveStorageToFile, SaveCompoundFile) while `bytes` lives
  // and stays as it is. The stream must not be written through.
  HRESULT LendStream(const OLECHAR* name, const StreamBytes& bytes);

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IStorage; }

 private:
  // Checks the name and the write access, and removes an element of that name when mode has
  // STGM_CREATE; STG_E_FILEALREADYEXISTS otherwise.
  HRESULT MakeRoomForElement(const OLECHAR* name, DWORD mode, std::u16string& checked);
  HRESULT CheckName(const OLECHAR* name, std::u16string& checked) const;

  std::shared_ptr<StorageRoot> m_root;
  std::shared_ptr<StorageNode> m_node;
  std::u16string m_name;
  bool m_isRoot;
  bool m_writable;
};

// A writable, transacted storage that lives only in memory: Commit keeps a snapshot that Revert
// returns to.
ComPtr<IStorage> MakeMemoryStorage();

// Copies every element of `source` into `target` (through the interfaces, so either side may be
// another implementation), skipping the names in `excludedNames` and storages or streams when
// IID_IStorage or IID_IStream is among `excludedIids`.
HRESULT CopyStorage(IStorage* source, DWORD excludedIidCount, const IID* excludedIids,
                    SNB excludedNames, IStorage* target);

}  // namespace platform::ole

inline constexpr DWORD STGMOVE_MOVE = 0;
inline constexpr DWORD STGMOVE_COPY = 1;
