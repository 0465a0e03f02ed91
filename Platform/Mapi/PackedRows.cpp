// A row is its value count, then per value: its key, tag, code page, the single value's length and
// bytes, the item count and per item its length and bytes (lengths and counts as 32 bits).
#include "Platform/Mapi/PackedRows.h"

#include <cstring>

namespace platform::mapi {
namespace {

// Rows are serialised to one byte block and rebuilt from it. Append notes the block's current end
// as the new row's start and writes the map there through the Put helpers, while At places a
// Reader at a noted start and reads the fields back in the same order. The two must change
// together, since no field carries a marker. Numbers are in the machine's own byte order on both
// sides.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void PutBytes(std::vector<std::uint8_t>& out, const Bytes& bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Holds a reference to the block, so the block must outlive the reader and not grow while it
// reads.
class Reader {
 public:
  Reader(const std::vector<std::uint8_t>& bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}
  std::uint32_t U32() {
    std::uint32_t value = 0;
    // Fields follow byte strings of any length, so a number may lie unaligned; memcpy reads it
    // anyway.
    std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
    m_at += sizeof value;
    return value;
  }
  Bytes Next() {
    const std::uint32_t length = U32();
    Bytes bytes(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + length));
    m_at += length;
    return bytes;
  }

 private:
  const std::vector<std::uint8_t>& m_bytes;
  std::size_t m_at;
};

}  // namespace

void PackedRows::clear() {
  // clear() alone keeps the capacity; shrink_to_fit asks for the memory back.
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_starts.clear();
  m_starts.shrink_to_fit();
}

void PackedRows::Append(const PropertyMap& row) {
  // Must come before any write. A row with one 3-byte value and no items takes 4 + 12 + 7 + 4 = 27
  // bytes, so after a first such row the next starts at 27.
  m_starts.push_back(m_bytes.size());
  PutU32(m_bytes, static_cast<std::uint32_t>(row.size()));
  for (const auto& [id, value] : row) {
    PutU32(m_bytes, id);
    PutU32(m_bytes, value.tag);
    PutU32(m_bytes, value.codePage);
    PutBytes(m_bytes, value.bytes);
    PutU32(m_bytes, static_cast<std::uint32_t>(value.items.size()));
    for (const Bytes& item : value.items) PutBytes(m_bytes, item);
  }
}

// `index` must be below size().
PropertyMap PackedRows::At(std::size_t index) const {
  Reader reader(m_bytes, m_starts[index]);
  PropertyMap row;
  for (std::uint32_t count = reader.U32(); count > 0; --count) {
    const ULONG id = reader.U32();
    PropertyValue value;
    value.tag = reader.U32();
    value.codePage = reader.U32();
    value.bytes = reader.Next();
    for (std::uint32_t items = reader.U32(); items > 0; --items) value.items.push_back(reader.Next());
    row.emplace(id, std::move(value));
  }
  return row;
}

}  // namespace platform::mapi
