// The Stg* functions: each picks a backing for a root storage.
#include "Platform/Ole/StgApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "Platform/Ole/CompoundFile.h"
#include "Platform/Ole/Storage.h"
#include "Platform/Win32/FilePath.h"

namespace platform::ole {
namespace {

// Runs `step` over `size` bytes of lock bytes from `start`, in pieces a call takes (a ULONG each):
// `step` gets the piece's offset, how far it is into the bytes, its size, and says how many it did.
template <class Step>
HRESULT InPieces(std::uint64_t start, std::uint64_t size, Step step) {
  // `step` must fail rather than report zero bytes done, or this loop would not end; both users
  // turn a zero count into an error. Short counts are fine, as the next piece starts where the
  // last one stopped. With 2.5 GiB and full pieces the sizes are 1, 1 and 0.5 GiB.
  std::uint64_t done = 0;
  while (done < size) {
    ULARGE_INTEGER at;
    at.QuadPart = start + done;
    ULONG did = 0;
    HRESULT hr = step(at, done, static_cast<ULONG>(std::min<std::uint64_t>(size - done, 1u << 30)),
                      did);
    if (FAILED(hr)) return hr;
    done += did;
  }
  return S_OK;
}

// A compound file written into lock bytes sized for it at once.
class LockBytesOutput final : public CompoundFileOutput {
 public:
  explicit LockBytesOutput(ILockBytes* lockBytes) : m_lockBytes(lockBytes) {}
  HRESULT Begin(std::uint64_t size) override {
    ULARGE_INTEGER total;
    total.QuadPart = size;
    // Lock bytes that held a longer file are cut here; otherwise its tail would remain behind the
    // new one.
    return m_lockBytes->SetSize(total);
  }
  HRESULT Write(std::span<const std::uint8_t> bytes) override {
    // Consecutive calls append: m_offset is where this span starts, and it moves on by the span's
    // size.
    HRESULT hr = InPieces(m_offset, bytes.size(),
                          [&](ULARGE_INTEGER at, std::uint64_t done, ULONG size, ULONG& written) {
                            HRESULT result =
                                m_lockBytes->WriteAt(at, bytes.data() + done, size, &written);
                            return SUCCEEDED(result) && written == 0 ? STG_E_WRITEFAULT : result;
                          });
    m_offset += bytes.size();
    return hr;
  }

 private:
  ILockBytes* m_lockBytes;
  std::uint64_t m_offset = 0;
};

// Backing that keeps a root storage in lock bytes: Load reads the whole content at the size Stat
// reports, Store rewrites it whole and flushes only after a complete save.
class LockBytesBacking final : public StorageBacking {
 public:
  explicit LockBytesBacking(ILockBytes* lockBytes)
      : m_lockBytes(ComPtr<ILockBytes>::Share(lockBytes)) {}

  HRESULT Load(std::vector<std::uint8_t>& bytes) override {
    STATSTG stat{};
    HRESULT hr = m_lockBytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // vector::resize reports a size beyond its maximum with std::length_error, which the handler
    // below does not catch, so such sizes are refused first.
    if (stat.cbSize.QuadPart > SIZE_MAX / 2) return STG_E_INSUFFICIENTMEMORY;
    try {
      bytes.resize(stat.cbSize.QuadPart);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return InPieces(0, bytes.size(),
                    [&](ULARGE_INTEGER at, std::uint64_t done, ULONG size, ULONG& read) {
                      HRESULT result = m_lockBytes->ReadAt(at, bytes.data() + done, size, &read);
                      // Zero bytes read before the end means the lock bytes are shorter than Stat
                      // said.
                      return SUCCEEDED(result) && read == 0 ? STG_E_READFAULT : result;
                    });
  }

  HRESULT Store(const StorageNode& tree) override {
    LockBytesOutput output(m_lockBytes.get());
    HRESULT hr = SaveCompoundFile(tree, output);
    return SUCCEEDED(hr) ? m_lockBytes->Flush() : hr;
  }

 private:
  ComPtr<ILockBytes> m_lockBytes;
};

// Maps errno from the file calls to the STG_E_ code that callers of the OLE functions expect; a
// value not listed becomes STG_E_UNKNOWN.
HRESULT FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return STG_E_FILENOTFOUND;
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT:
      return STG_E_MEDIUMFULL;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    default:
      return STG_E_UNKNOWN;
  }
}

// Closes a descriptor on scope exit.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  // Hands the descriptor over and leaves -1, so the destructor does not close it a second time.
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// A compound file written to a descriptor as it is built.
class DescriptorOutput final : public CompoundFileOutput {
 public:
  explicit DescriptorOutput(int fd) : m_fd(fd) {}
  HRESULT Begin(std::uint64_t) override { return S_OK; }
  HRESULT Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t wrote = ::write(m_fd, bytes.data() + done, bytes.size() - done);
      // A signal that interrupts the call before any byte went out is no error; the same range is
      // tried again. After a short write the loop goes on from `done`.
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
      done += static_cast<std::size_t>(wrote);
    }
    return S_OK;
  }

 private:
  int m_fd;
};

// Puts `tree` as a compound file at `file` atomically and durably: a new file from `pattern`
// (mkstemp, so mode 0600) is written and synced, then renamed over `file`; on failure `file` is
// left as it was.
HRESULT ReplaceFile(const std::filesystem::path& file, std::string pattern,
                    const StorageNode& tree) {
  // mkstemp replaces the X's in `pattern` with the name it chose, so afterwards `pattern` is the
  // path that rename and unlink need.
  FileDescriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) return FromErrno(errno);
  DescriptorOutput output(fd.get());
  HRESULT hr = SaveCompoundFile(tree, output);
  // Synced before the rename, so that the name `file` does not come to point at contents that are
  // not yet on disk.
  if (SUCCEEDED(hr) && ::fsync(fd.get()) != 0) hr = STG_E_WRITEFAULT;
  // Closed by hand because close can report a late write error, which the destructor would drop.
  // An earlier failure keeps its own code.
  if (::close(fd.release()) != 0 && SUCCEEDED(hr)) hr = STG_E_WRITEFAULT;
  if (SUCCEEDED(hr) && ::rename(pattern.c_str(), file.c_str()) != 0) hr = FromErrno(errno);
  // hr already holds the translated errno of a failed rename, so unlink may overwrite errno.
  if (FAILED(hr)) ::unlink(pattern.c_str());
  return hr;
}

// Backing that keeps a root storage in a file. No descriptor stays open between calls: Load reads
// the file whole and Store replaces it whole, so a later Load sees whatever file is at the path
// then.
class FileBacking final : public StorageBacking {
 public:
  explicit FileBacking(std::filesystem::path path) : m_path(std::move(path)) {}

  HRESULT Load(std::vector<std::uint8_t>& bytes) override {
    FileDescriptor fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FromErrno(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return FromErrno(errno);
    // st_size gives the content length for a regular file; a directory or pipe is refused before
    // it can size the buffer.
    if (!S_ISREG(info.st_mode)) return STG_E_ACCESSDENIED;
    try {
      bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return STG_E_READFAULT;
      if (got == 0) break;  // the file shrank since fstat
      done += static_cast<std::size_t>(got);
    }
    // Cuts the unused tail when the file ended early: with st_size 4096 and 3000 bytes read, the
    // caller gets 3000 bytes, not 1096 extra zeros.
    bytes.resize(done);
    return S_OK;
  }

  HRESULT Store(const StorageNode& tree) override {
    std::filesystem::path temporary = m_path;
    // The temporary file sits in the same directory, as rename cannot replace a file across file
    // systems.
    temporary += ".XXXXXX";
    return ReplaceFile(m_path, temporary.string(), tree);
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace

HRESULT SaveStorageToFile(IStorage* storage, const std::filesystem::path& file) {
  // The cast gives null for a null pointer as well as for another implementation, so both end in
  // STG_E_INVALIDPARAMETER.
  auto* own = dynamic_cast<Storage*>(storage);
  if (!own) return STG_E_INVALIDPARAMETER;
  // Hidden, so that a folder listing never takes a half-written file for a real one.
  std::string hidden(".");
  hidden += file.filename().string();
  hidden += ".XXXXXX";
  // For dir/a.doc the pattern is dir/.a.doc.XXXXXX.
  return ReplaceFile(file, (file.parent_path() / hidden).string(), own->Node());
}

}  // namespace platform::ole

using platform::ole::FileBacking;
using platform::ole::LockBytesBacking;
using platform::ole::Storage;

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!lockBytes) return STG_E_INVALIDPOINTER;
  // Without STGM_CREATE existing content is protected: the create below stores an empty compound
  // file at once, which would overwrite it.
  if (!(mode & STGM_CREATE)) {
    STATSTG stat{};
    HRESULT hr = lockBytes->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.cbSize.QuadPart > 0) return STG_E_FILEALREADYEXISTS;
  }
  return Storage::OpenRoot(std::make_unique<LockBytesBacking>(lockBytes), mode, true, storage);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* lockBytes, IStorage* priority, DWORD mode,
                                   SNB exclude, DWORD, IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!lockBytes) return STG_E_INVALIDPOINTER;
  // Priority storages and exclusion lists are not supported, and a caller that passes one is
  // refused instead of having it ignored.
  if (priority || exclude) return STG_E_INVALIDFUNCTION;
  return Storage::OpenRoot(std::make_unique<LockBytesBacking>(lockBytes), mode, false, storage);
}

HRESULT StgOpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD,
                       IStorage** storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  *storage = nullptr;
  if (!name) return STG_E_INVALIDNAME;
  if (priority || exclude) return STG_E_INVALIDFUNCTION;
  return Storage::OpenRoot(std::make_unique<FileBacking>(platform::ToFsPath(name)), mode, false,
                           storage);
}

HRESULT StgCreateStorageEx(const WCHAR* name, DWORD mode, DWORD format, DWORD, STGOPTIONS*,
                           PSECURITY_DESCRIPTOR, REFIID iid, void** object) {
  if (!object) return STG_E_INVALIDPOINTER;
  *object = nullptr;
  if (!name) return STG_E_INVALIDNAME;
  if (format != STGFMT_STORAGE && format != STGFMT_DOCFILE) return STG_E_INVALIDPARAMETER;
  if (iid != IID_IStorage) return E_NOINTERFACE;
  std::filesystem::path path = platform::ToFsPath(name);
  std::error_code error;
  if (!(mode & STGM_CREATE) && std::filesystem::exists(path, error)) {
    return STG_E_FILEALREADYEXISTS;
  }
  IStorage* storage = nullptr;
  // OpenRoot sets `storage` only on success, so *object is null whenever an error is returned.
  HRESULT hr = Storage::OpenRoot(std::make_unique<FileBacking>(path), mode, true, &storage);
  *object = storage;
  return hr;
}

HRESULT StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD, IStorage** storage) {
  return StgCreateStorageEx(name, mode, STGFMT_DOCFILE, 0, nullptr, nullptr, IID_IStorage,
                            reinterpret_cast<void**>(storage));
}

HRESULT StgIsStorageFile(const OLECHAR* name) {
  if (!name) return STG_E_INVALIDNAME;
  std::ifstream file(platform::ToFsPath(name), std::ios::binary);
  if (!file) return STG_E_FILENOTFOUND;
  std::uint8_t head[8] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than 8 bytes puts the stream in a failed state without an exception; gcount
  // limits the check to the bytes really read.
  return platform::ole::HasCompoundFileSignature({head, static_cast<std::size_t>(file.gcount())})
             ? S_OK
             : S_FALSE;
}

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid) {
  return storage ? storage->SetClass(clsid) : STG_E_INVALIDPOINTER;
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (!storage || !clsid) return STG_E_INVALIDPOINTER;
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out, so nothing has to be freed here. On failure *clsid keeps
  // its old value.
  HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) *clsid = stat.clsid;
  return hr;
}
