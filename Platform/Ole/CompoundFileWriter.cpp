// Sector order in the file: the large streams, the mini stream, the mini FAT, the directory, the
// FAT and the DIFAT. Directory entries are numbered in tree order (the root entry first); the
// children of each storage form a balanced binary tree in the format's name order, coloured so
// that it is a valid red-black tree (black, except the nodes on the deepest level of a tree that
// is not full).
#include "Platform/Ole/CompoundFileWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace platform::ole {
namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kIdsPerSector = kSector / 4;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::size_t CeilDiv(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

struct Entry {
  const std::u16string* name = nullptr;  // null for the root entry
  const StorageNode* storage = nullptr;
  const StreamBytes* stream = nullptr;
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  bool red = false;
  std::uint32_t start = kEndOfChain;
};

// Names in the format's order: shorter first, then without regard to case.
bool FormatNameLess(const std::u16string* a, const std::u16string* b) {
  if (a->size() != b->size()) return a->size() < b->size();
  return ElementNameLess{}(*a, *b);
}

class Layout {
 public:
  HRESULT Collect(const StorageNode& root) {
    m_entries.push_back(Entry{nullptr, &root, nullptr});
    return AddChildren(0, 0);
  }
  std::vector<Entry>& entries() { return m_entries; }

 private:
  HRESULT AddChildren(std::uint32_t parent, int depth) {
    if (depth > 64) return STG_E_CANTSAVE;
    const StorageNode& node = *m_entries[parent].storage;
    std::vector<std::uint32_t> ids;
    for (const auto& [name, element] : node.children) {
      if (name.empty() || name.size() > 31) return STG_E_INVALIDNAME;
      if (m_entries.size() >= kNoStream - 1) return STG_E_CANTSAVE;
      ids.push_back(static_cast<std::uint32_t>(m_entries.size()));
      m_entries.push_back(Entry{&name, element.storage.get(), element.stream.get()});
    }
    std::sort(ids.begin(), ids.end(), [this](std::uint32_t a, std::uint32_t b) {
      return FormatNameLess(m_entries[a].name, m_entries[b].name);
    });
    int height = 0;
    while ((std::size_t{1} << height) - 1 < ids.size()) ++height;
    const bool full = ids.size() == (std::size_t{1} << height) - 1;
    m_entries[parent].child = Balance(ids, 0, ids.size(), 1, height, full);
    for (std::uint32_t id : ids) {
      if (!m_entries[id].storage) continue;
      if (HRESULT hr = AddChildren(id, depth + 1); FAILED(hr)) return hr;
    }
    return S_OK;
  }
  std::uint32_t Balance(const std::vector<std::uint32_t>& ids, std::size_t begin, std::size_t end,
                        int level, int height, bool full) {
    if (begin >= end) return kNoStream;
    const std::size_t middle = begin + (end - begin) / 2;
    Entry& entry = m_entries[ids[middle]];
    entry.red = !full && level == height;
    entry.left = Balance(ids, begin, middle, level + 1, height, full);
    m_entries[ids[middle]].right = Balance(ids, middle + 1, end, level + 1, height, full);
    return ids[middle];
  }

  std::vector<Entry> m_entries;
};

void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Links `count` consecutive units from `first` into one chain of `table`.
void Chain(std::vector<std::uint32_t>& table, std::size_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    table[first + i] = i + 1 < count ? static_cast<std::uint32_t>(first + i + 1) : kEndOfChain;
}

// Gives each non-empty stream of one kind (small ones in mini sectors, or the others in sectors)
// its first unit, in entry order from unit 0, and chains its units in `table`. The units used.
std::size_t PlaceStreams(std::vector<Entry>& entries, bool mini, std::vector<std::uint32_t>& table) {
  const std::size_t unit = mini ? kMiniSector : kSector;
  std::size_t next = 0;
  for (Entry& entry : entries) {
    if (!entry.stream || entry.stream->empty() || (entry.stream->size() < kMiniCutoff) != mini)
      continue;
    const std::size_t count = CeilDiv(entry.stream->size(), unit);
    entry.start = static_cast<std::uint32_t>(next);
    Chain(table, next, count);
    next += count;
  }
  return next;
}

// Hands the file to the output in file order: small pieces (headers, tables, small streams) are
// gathered in a buffer of a few sectors, large streams go out as they are in the tree.
class OrderedWriter {
 public:
  explicit OrderedWriter(CompoundFileOutput& output) : m_output(output) {
    m_buffer.reserve(kBufferSize);
  }
  HRESULT Put(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kBufferSize) {
      if (HRESULT hr = Flush(); FAILED(hr)) return hr;
      return m_output.Write(bytes);
    }
    if (m_buffer.size() + bytes.size() > kBufferSize) {
      if (HRESULT hr = Flush(); FAILED(hr)) return hr;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return S_OK;
  }
  HRESULT PutZeros(std::size_t count) {
    while (count > 0) {
      if (m_buffer.size() == kBufferSize) {
        if (HRESULT hr = Flush(); FAILED(hr)) return hr;
      }
      const std::size_t now = std::min(count, kBufferSize - m_buffer.size());
      m_buffer.insert(m_buffer.end(), now, 0);
      count -= now;
    }
    return S_OK;
  }
  // Table entries: little-endian 32-bit ids.
  HRESULT PutIds(const std::vector<std::uint32_t>& ids) {
    for (std::uint32_t id : ids) {
      std::uint8_t at[4];
      PutU32(at, id);
      if (HRESULT hr = Put(at); FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT Flush() {
    if (m_buffer.empty()) return S_OK;
    HRESULT hr = m_output.Write(m_buffer);
    m_buffer.clear();
    return hr;
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  CompoundFileOutput& m_output;
  std::vector<std::uint8_t> m_buffer;
};

// The bytes kept in one vector, reserved at their final size.
class VectorOutput final : public CompoundFileOutput {
 public:
  explicit VectorOutput(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  HRESULT Begin(std::uint64_t size) override {
    m_bytes.clear();
    if (size > m_bytes.max_size()) return STG_E_INSUFFICIENTMEMORY;
    try {
      m_bytes.reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }
  HRESULT Write(std::span<const std::uint8_t> bytes) override {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return S_OK;
  }

 private:
  std::vector<std::uint8_t>& m_bytes;
};

}  // namespace

HRESULT WriteCompoundFile(const StorageNode& root, std::vector<std::uint8_t>& bytes) {
  VectorOutput output(bytes);
  return WriteCompoundFile(root, output);
}

HRESULT WriteCompoundFile(const StorageNode& root, CompoundFileOutput& output) {
  Layout layout;
  if (HRESULT hr = layout.Collect(root); FAILED(hr)) return hr;
  std::vector<Entry>& entries = layout.entries();

  // Units of each region: mini sectors of the small streams, sectors of the large ones.
  std::size_t miniSectors = 0, streamSectors = 0;
  for (const Entry& entry : entries) {
    if (!entry.stream || entry.stream->empty()) continue;
    if (entry.stream->size() > std::numeric_limits<std::uint32_t>::max()) return STG_E_CANTSAVE;
    if (entry.stream->size() < kMiniCutoff)
      miniSectors += CeilDiv(entry.stream->size(), kMiniSector);
    else
      streamSectors += CeilDiv(entry.stream->size(), kSector);
  }
  const std::size_t miniStreamBytes = miniSectors * kMiniSector;
  const std::size_t miniStreamSectors = CeilDiv(miniStreamBytes, kSector);
  const std::size_t miniFatSectors = CeilDiv(miniSectors, kIdsPerSector);
  const std::size_t directorySectors = CeilDiv(entries.size() * kEntrySize, kSector);
  const std::size_t dataSectors =
      streamSectors + miniStreamSectors + miniFatSectors + directorySectors;
  std::size_t fatSectors = 0, difatSectors = 0;
  for (;;) {  // the FAT also lists its own sectors and the DIFAT's
    const std::size_t fat = CeilDiv(dataSectors + fatSectors + difatSectors, kIdsPerSector);
    const std::size_t difat =
        fat > kHeaderDifat ? CeilDiv(fat - kHeaderDifat, kIdsPerSector - 1) : 0;
    if (fat == fatSectors && difat == difatSectors) break;
    fatSectors = fat;
    difatSectors = difat;
  }
  const std::size_t totalSectors = dataSectors + fatSectors + difatSectors;
  if (totalSectors >= kDifatSector) return STG_E_CANTSAVE;

  std::vector<std::uint32_t> fat(fatSectors * kIdsPerSector, kFree);
  std::vector<std::uint32_t> miniFat(miniFatSectors * kIdsPerSector, kFree);
  std::size_t nextSector = PlaceStreams(entries, false, fat);  // the large streams come first
  const std::size_t miniStreamStart = nextSector;
  Chain(fat, miniStreamStart, miniStreamSectors);
  nextSector += miniStreamSectors;
  PlaceStreams(entries, true, miniFat);
  const std::size_t miniFatStart = nextSector;
  Chain(fat, miniFatStart, miniFatSectors);
  nextSector += miniFatSectors;
  const std::size_t directoryStart = nextSector;
  Chain(fat, directoryStart, directorySectors);
  nextSector += directorySectors;
  const std::size_t fatStart = nextSector;
  for (std::size_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSector;
  nextSector += fatSectors;
  const std::size_t difatStart = nextSector;
  for (std::size_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifatSector;

  if (HRESULT hr = output.Begin(std::uint64_t{kSector} * (1 + totalSectors)); FAILED(hr))
    return hr;
  OrderedWriter out(output);
  HRESULT hr = S_OK;
  auto put = [&](std::span<const std::uint8_t> bytes) {
    if (SUCCEEDED(hr)) hr = out.Put(bytes);
  };
  auto zeros = [&](std::size_t count) {
    if (SUCCEEDED(hr)) hr = out.PutZeros(count);
  };

  // Header.
  std::uint8_t header[kSector] = {};
  std::memcpy(header, kSignature, sizeof kSignature);
  PutU16(header + 0x18, 0x003E);
  PutU16(header + 0x1A, 0x0003);
  PutU16(header + 0x1C, 0xFFFE);
  PutU16(header + 0x1E, 9);
  PutU16(header + 0x20, 6);
  PutU32(header + 0x2C, static_cast<std::uint32_t>(fatSectors));
  PutU32(header + 0x30, static_cast<std::uint32_t>(directoryStart));
  PutU32(header + 0x38, kMiniCutoff);
  PutU32(header + 0x3C, miniFatSectors ? static_cast<std::uint32_t>(miniFatStart) : kEndOfChain);
  PutU32(header + 0x40, static_cast<std::uint32_t>(miniFatSectors));
  PutU32(header + 0x44, difatSectors ? static_cast<std::uint32_t>(difatStart) : kEndOfChain);
  PutU32(header + 0x48, static_cast<std::uint32_t>(difatSectors));
  for (std::size_t i = 0; i < kHeaderDifat; ++i)
    PutU32(header + 0x4C + 4 * i,
           i < fatSectors ? static_cast<std::uint32_t>(fatStart + i) : kFree);
  put(header);

  // Large streams in their sectors, then the small ones in the mini stream, each in entry order
  // as PlaceStreams numbered them.
  for (const Entry& entry : entries) {
    if (!entry.stream || entry.stream->size() < kMiniCutoff) continue;
    put(*entry.stream);
    zeros(CeilDiv(entry.stream->size(), kSector) * kSector - entry.stream->size());
  }
  for (const Entry& entry : entries) {
    if (!entry.stream || entry.stream->empty() || entry.stream->size() >= kMiniCutoff) continue;
    put(*entry.stream);
    zeros(CeilDiv(entry.stream->size(), kMiniSector) * kMiniSector - entry.stream->size());
  }
  zeros(miniStreamSectors * kSector - miniStreamBytes);
  if (SUCCEEDED(hr)) hr = out.PutIds(miniFat);

  // Directory; unused entries have no siblings and no child.
  for (std::size_t i = 0; i < directorySectors * kSector / kEntrySize; ++i) {
    std::uint8_t at[kEntrySize] = {};
    PutU32(at + 0x44, kNoStream);
    PutU32(at + 0x48, kNoStream);
    PutU32(at + 0x4C, kNoStream);
    if (i < entries.size()) {
      const Entry& entry = entries[i];
      static const std::u16string kRootName = u"Root Entry";
      const std::u16string& name = entry.name ? *entry.name : kRootName;
      for (std::size_t c = 0; c < name.size(); ++c) PutU16(at + 2 * c, name[c]);
      PutU16(at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
      at[0x42] = !entry.name ? 5 : entry.storage ? 1 : 2;
      at[0x43] = entry.red ? 0 : 1;
      PutU32(at + 0x44, entry.left);
      PutU32(at + 0x48, entry.right);
      PutU32(at + 0x4C, entry.child);
      if (entry.storage) {
        auto clsid = GuidToBytes(entry.storage->clsid);
        std::memcpy(at + 0x50, clsid.data(), clsid.size());
        PutU32(at + 0x60, entry.storage->stateBits);
      }
      if (!entry.name) {
        PutU32(at + 0x74,
               miniStreamSectors ? static_cast<std::uint32_t>(miniStreamStart) : kEndOfChain);
        PutU32(at + 0x78, static_cast<std::uint32_t>(miniStreamBytes));
      } else if (entry.stream) {
        PutU32(at + 0x74, entry.stream->empty() ? kEndOfChain : entry.start);
        PutU32(at + 0x78, static_cast<std::uint32_t>(entry.stream->size()));
      }
    }
    put(at);
  }

  if (SUCCEEDED(hr)) hr = out.PutIds(fat);
  // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
  for (std::size_t d = 0; d < difatSectors; ++d) {
    std::vector<std::uint32_t> ids(kIdsPerSector, kFree);
    for (std::size_t i = 0; i < kIdsPerSector - 1; ++i) {
      const std::size_t fatIndex = kHeaderDifat + d * (kIdsPerSector - 1) + i;
      if (fatIndex < fatSectors) ids[i] = static_cast<std::uint32_t>(fatStart + fatIndex);
    }
    ids[kIdsPerSector - 1] =
        d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : kEndOfChain;
    if (SUCCEEDED(hr)) hr = out.PutIds(ids);
  }
  if (SUCCEEDED(hr)) hr = out.Flush();
  return hr;
}

}  // namespace platform::ole
