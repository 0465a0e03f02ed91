// Reading goes through libgsf, which speaks UTF-8 names (the tree keeps the UTF-16 names of the
// file); writing is our own (CompoundFileWriter.h): libgsf's writer made a GObject per element and
// was most of the cost of saving a message.
#include "Platform/Ole/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "Platform/Ole/CompoundFileWriter.h"
#include "Platform/Ole/GsfHolder.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::ole {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Deeper nesting than any real message (each embedded message adds two levels) means a damaged or
// hostile directory; it also bounds the recursion below.
constexpr int kMaxDepth = 64;

void InitGsfOnce() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

struct LoadContext {
  std::uint64_t fileSize;
};

HRESULT LoadStorage(GsfInfile* infile, StorageNode& node, int depth, const LoadContext& context) {
  if (depth > kMaxDepth) return STG_E_DOCFILECORRUPT;
  std::array<std::uint8_t, 16> clsid{};
  if (GSF_IS_INFILE_MSOLE(infile) &&
      gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile), clsid.data())) {
    node.clsid = GuidFromBytes(clsid);
  }
  int count = gsf_infile_num_children(infile);
  for (int i = 0; i < count; ++i) {
    const char* utf8Name = gsf_infile_name_by_index(infile, i);
    GsfHolder<GsfInput> child(gsf_infile_child_by_index(infile, i));
    if (!utf8Name || !child) return STG_E_DOCFILECORRUPT;
    std::u16string name = platform::Utf8ToUtf16(utf8Name);
    StorageElement element;
    if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
      element.storage = std::make_shared<StorageNode>();
      HRESULT hr = LoadStorage(GSF_INFILE(child.get()), *element.storage, depth + 1, context);
      if (FAILED(hr)) return hr;
    } else {
      gsf_off_t size = gsf_input_size(child.get());
      // A stream cannot hold more bytes than the whole file.
      if (size < 0 || static_cast<std::uint64_t>(size) > context.fileSize) {
        return STG_E_DOCFILECORRUPT;
      }
      element.stream = std::make_shared<StreamBytes>(static_cast<std::size_t>(size));
      if (size > 0 &&
          !gsf_input_read(child.get(), static_cast<std::size_t>(size), element.stream->data())) {
        return STG_E_DOCFILECORRUPT;
      }
    }
    // A name twice in one storage is a damaged directory; the first one wins.
    node.children.emplace(std::move(name), std::move(element));
  }
  return S_OK;
}

}  // namespace

bool HasCompoundFileSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

HRESULT LoadCompoundFile(std::span<const std::uint8_t> bytes, StorageNode& root) {
  root = StorageNode{};
  if (!HasCompoundFileSignature(bytes)) return STG_E_FILEALREADYEXISTS;
  InitGsfOnce();
  GsfHolder<GsfInput> input(gsf_input_memory_new(bytes.data(), bytes.size(), FALSE));
  if (!input) return STG_E_INSUFFICIENTMEMORY;
  GError* rawError = nullptr;
  GsfHolder<GsfInfile> infile(gsf_infile_msole_new(input.get(), &rawError));
  GErrorHolder error(rawError);
  if (!infile) return STG_E_DOCFILECORRUPT;
  HRESULT hr = LoadStorage(infile.get(), root, 0, LoadContext{bytes.size()});
  if (FAILED(hr)) root = StorageNode{};
  return hr;
}

HRESULT SaveCompoundFile(const StorageNode& root, std::vector<std::uint8_t>& bytes) {
  return WriteCompoundFile(root, bytes);
}

HRESULT SaveCompoundFile(const StorageNode& root, CompoundFileOutput& output) {
  return WriteCompoundFile(root, output);
}

}  // namespace platform::ole
