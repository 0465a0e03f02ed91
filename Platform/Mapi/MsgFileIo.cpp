#include "Platform/Mapi/MsgFileIo.h"

#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/WholeFile.h"
#include "Platform/Ole/CompoundFile.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"

namespace platform::mapi {
namespace {

// The bytes of a file read whole, as a read-only medium for a storage.
class BytesBacking final : public ole::StorageBacking {
 public:
  explicit BytesBacking(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  HRESULT Load(std::vector<std::uint8_t>& bytes) override {
    bytes = std::move(m_bytes);
    return S_OK;
  }
  HRESULT Store(const ole::StorageNode&) override { return STG_E_ACCESSDENIED; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace

HRESULT StorageErrorOf(std::error_code cause, HRESULT otherwise) {
  if (cause == std::errc::no_such_file_or_directory) return STG_E_FILENOTFOUND;
  if (cause == std::errc::no_space_on_device || cause.value() == EDQUOT ||
      cause == std::errc::file_too_large)
    return STG_E_MEDIUMFULL;
  if (cause == std::errc::permission_denied || cause == std::errc::operation_not_permitted ||
      cause == std::errc::read_only_file_system)
    return STG_E_ACCESSDENIED;
  if (cause == std::errc::file_exists) return STG_E_FILEALREADYEXISTS;
  return otherwise;
}

HRESULT ReadMessageBytes(std::vector<std::uint8_t> bytes, MessageData& data,
                         NamedPropertyMap& names) {
  ComPtr<IStorage> storage;
  HRESULT hr = ole::Storage::OpenRoot(std::make_unique<BytesBacking>(std::move(bytes)),
                                      STGM_READ | STGM_SHARE_DENY_WRITE, false, storage.Out());
  if (FAILED(hr)) return hr;
  data = MessageData{};
  hr = ReadMessage(storage.get(), MessageLevel::TopLevel, data);
  if (SUCCEEDED(hr)) hr = names.Load(storage.get());
  return hr;
}

HRESULT ReadMessageFile(const std::filesystem::path& file, MessageData& data,
                        NamedPropertyMap& names, FileLinks links) {
  std::vector<std::uint8_t> bytes;
  // The path is used as it is (no conversion), so names that are not UTF-8 open too.
  if (auto error = ReadWholeFile(file, links == FileLinks::Follow, bytes)) {
    return error == std::errc::no_such_file_or_directory ? STG_E_FILENOTFOUND : STG_E_READFAULT;
  }
  return ReadMessageBytes(std::move(bytes), data, names);
}

namespace {

// The message built as a storage tree in memory; `data` is copied (or lent, as `how` says), or
// moved when it is an rvalue.
template <class Data, class... Writing>
HRESULT BuildMessageStorage(Data&& data, const NamedPropertyMap& names, ComPtr<IStorage>& storage,
                            const Writing&... how) {
  storage = ole::MakeMemoryStorage();
  if (!storage) return STG_E_INSUFFICIENTMEMORY;
  HRESULT hr = WriteClassStg(storage.get(), CLSID_MailMessage);
  if (SUCCEEDED(hr))
    hr = WriteMessage(storage.get(), MessageLevel::TopLevel, std::forward<Data>(data), how...);
  if (SUCCEEDED(hr)) hr = names.Save(storage.get());
  return hr;
}

// A compound file's bytes handed on to a file writer as they are written.
class FileWriterOutput final : public ole::CompoundFileOutput {
 public:
  using Put = std::function<std::error_code(std::span<const std::uint8_t>)>;
  explicit FileWriterOutput(const Put& put) : m_put(put) {}
  HRESULT Begin(std::uint64_t) override { return S_OK; }
  HRESULT Write(std::span<const std::uint8_t> bytes) override {
    m_error = m_put(bytes);
    return m_error ? STG_E_WRITEFAULT : S_OK;
  }
  // The file writer's first failure, if any.
  const std::error_code& error() const { return m_error; }

 private:
  const Put& m_put;
  std::error_code m_error;
};

// The storage's tree goes to the file as the compound file is written, never whole in memory.
HRESULT WriteStorageFile(const std::filesystem::path& file, IStorage* storage, bool syncFile) {
  auto* own = dynamic_cast<ole::Storage*>(storage);
  if (!own) return STG_E_INVALIDPARAMETER;
  WriteOptions options;
  options.syncFile = syncFile;
  HRESULT built = S_OK;
  bool writeFailed = false;
  const std::error_code error = WriteWholeFile(
      file,
      [&](const FileWriterOutput::Put& put) -> std::error_code {
        FileWriterOutput output(put);
        built = ole::SaveCompoundFile(own->Node(), output);
        writeFailed = bool(output.error());
        if (writeFailed) return output.error();
        // A tree the format cannot hold: nothing is written, and the writer's reason is given.
        return FAILED(built) ? std::make_error_code(std::errc::invalid_argument)
                             : std::error_code();
      },
      options);
  if (FAILED(built) && !writeFailed) return built;
  return error ? StorageErrorOf(error, STG_E_WRITEFAULT) : S_OK;
}

}  // namespace

HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names, bool syncFile) {
  // Built in memory and written once: one new file, one sync and one rename per save.
  ComPtr<IStorage> storage;
  HRESULT hr = BuildMessageStorage(data, names, storage);
  if (FAILED(hr)) return hr;
  return WriteStorageFile(file, storage.get(), syncFile);
}

HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names, const MessageWriting& how, bool syncFile) {
  ComPtr<IStorage> storage;
  HRESULT hr = BuildMessageStorage(data, names, storage, how);
  if (FAILED(hr)) return hr;
  return WriteStorageFile(file, storage.get(), syncFile);
}

HRESULT WriteMessageFile(const std::filesystem::path& file, MessageData&& data,
                         const NamedPropertyMap& names, bool syncFile) {
  ComPtr<IStorage> storage;
  // The values move into the tree as it is built, so the message is held once, not twice.
  HRESULT hr = BuildMessageStorage(std::move(data), names, storage);
  data = MessageData{};
  if (FAILED(hr)) return hr;
  return WriteStorageFile(file, storage.get(), syncFile);
}

}  // namespace platform::mapi
