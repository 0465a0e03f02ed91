// Reading trusts no size: the entry count comes from the property stream's length, a variable
// value from its own stream (whose declared size may not exceed it), and recipients and
// attachments from the storages present rather than from the header's counts.
#include "Platform/Mapi/MsgFileFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Platform/Com/Malloc.h"
#include "Platform/Mapi/MessageCodePage.h"
#include "Platform/Mapi/NamedPropertyMap.h"
#include "Platform/Mapi/StorageIo.h"

namespace platform::mapi {
namespace {

constexpr char16_t kPropertyStream[] = u"__properties_version1.0";
constexpr char16_t kRecipientPrefix[] = u"__recip_version1.0_#";
constexpr char16_t kAttachmentPrefix[] = u"__attach_version1.0_#";
// Named like a value stream, with the tag of PR_ATTACH_DATA_OBJ, but it is a storage: the embedded
// message lies inside it, below its attachment's storage.
constexpr char16_t kEmbeddedStorage[] = u"__substg1.0_3701000D";
// One property entry: the tag at offset 0, flags at 4, and at 8 either the value itself, if it
// fits 8 bytes, or the size of the value kept in a stream of its own.
constexpr std::size_t kEntrySize = 16;
// Property flags written for every property: readable and writable.
constexpr std::uint32_t kPropertyFlags = 0x6;
// Written in the size field of an embedded message's entry, as an object has no byte length.
constexpr std::uint32_t kObjectSize = 0xFFFFFFFFu;

// Which kind of storage a property stream belongs to; Child covers both recipients and
// attachments.
enum class Level { TopLevel, Embedded, Child };

// All headers start with 8 bytes left zero here. Messages add four 32-bit numbers (next recipient
// id, next attachment id, and the two counts), giving 24, and the top level has 8 more bytes.
// Using the wrong level would shift every entry that follows.
std::size_t HeaderSize(Level level) {
  switch (level) {
    case Level::TopLevel:
      return 32;
    case Level::Embedded:
      return 24;
    default:
      return 8;
  }
}

// Upper-case and zero-padded to eight digits, as element names need: 10 gives "0000000A". The
// ninth char holds snprintf's terminator and is not copied.
std::u16string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return std::u16string(text, text + 8);
}

std::u16string ValueStreamName(ULONG tag) { return u"__substg1.0_" + Hex8(tag); }

// Copies instead of casting, since the entry may not be aligned. The caller makes sure that four
// bytes are there.
std::uint32_t ReadU32(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Overwrites four bytes in place and does not grow the buffer, so callers resize it first.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

// Drops the terminator the file may carry after a string (and any padding zeros after it).
void TrimTerminator(Bytes& bytes, std::size_t unit) {
  // `unit` must be 1 or 2; with 0 the condition would hold forever. Several trailing zero units
  // are all removed, so a string that ends in real NULs loses them too.
  while (bytes.size() >= unit && std::all_of(bytes.end() - static_cast<long>(unit), bytes.end(),
                                             [](std::uint8_t b) { return b == 0; })) {
    bytes.resize(bytes.size() - unit);
  }
  // An odd byte left over cannot be half a UTF-16 character, so it is dropped to keep whole code
  // units.
  if (unit == 2 && bytes.size() % 2 != 0) bytes.pop_back();
}

// Works for single and multi-valued types alike, because the MV_FLAG bit is masked off; binary and
// other types have no terminator.
std::size_t TerminatorSize(ULONG type) {
  ULONG base = type & ~MV_FLAG;
  return base == PT_UNICODE ? 2 : base == PT_STRING8 ? 1 : 0;
}

HRESULT ReadVariable(IStorage* storage, ULONG tag, std::uint32_t declared, PropertyValue& value) {
  ULONG type = PROP_TYPE(tag);
  value.tag = tag;
  HRESULT hr = ReadWholeStream(storage, ValueStreamName(tag), value.bytes);
  // Returns MAPI_E_NOT_FOUND unchanged for a missing stream; ReadProperties turns it into corrupt
  // data.
  if (FAILED(hr)) return hr;
  // The declared size counts a string's terminator, which the stream need not hold.
  if (declared > value.bytes.size() + TerminatorSize(type)) return MAPI_E_CORRUPT_DATA;
  if (type == PT_BINARY || type == PT_CLSID) {
    // A binary value may be shorter than its stream; the extra bytes are ignored. For strings the
    // declared size is only a limit, and the length comes from the trimmed stream.
    value.bytes.resize(std::min<std::size_t>(declared, value.bytes.size()));
    if (type == PT_CLSID && value.bytes.size() != 16) return MAPI_E_CORRUPT_DATA;
  } else {
    TrimTerminator(value.bytes, TerminatorSize(type));
  }
  return S_OK;
}

HRESULT ReadMultiValued(IStorage* storage, ULONG tag, PropertyValue& value) {
  ULONG type = PROP_TYPE(tag);
  value.tag = tag;
  Bytes packed;
  HRESULT hr = ReadWholeStream(storage, ValueStreamName(tag), packed);
  if (FAILED(hr)) return hr;
  // Fixed-size items lie back to back in the one stream, so 12 bytes of 4-byte numbers make three
  // items, and a remainder means damage.
  if (std::size_t size = FixedSize(type)) {
    if (packed.size() % size != 0) return MAPI_E_CORRUPT_DATA;
    for (std::size_t at = 0; at < packed.size(); at += size) {
      value.items.emplace_back(packed.begin() + static_cast<long>(at),
                               packed.begin() + static_cast<long>(at + size));
    }
    return S_OK;
  }
  // The length stream has one entry per item: 8 bytes for binary items, 4 for strings.
  std::size_t entry = (type & ~MV_FLAG) == PT_BINARY ? 8 : 4;
  if (packed.size() % entry != 0) return MAPI_E_CORRUPT_DATA;
  std::size_t count = packed.size() / entry;
  for (std::size_t i = 0; i < count; ++i) {
    // For binary items only the first 4 of the 8 bytes are the length; the rest is not read.
    std::uint32_t length = ReadU32(packed.data() + i * entry);
    Bytes item;
    // Items have streams named after the value's own, with a dash and the index in hex: the second
    // one ends in "-00000001".
    hr = ReadWholeStream(storage, ValueStreamName(tag) + u"-" + Hex8(static_cast<std::uint32_t>(i)),
                         item);
    // The length stream promised this item, so its absence is damage rather than a missing
    // property.
    if (FAILED(hr)) return hr == MAPI_E_NOT_FOUND ? MAPI_E_CORRUPT_DATA : hr;
    if (length > item.size() + TerminatorSize(type)) return MAPI_E_CORRUPT_DATA;
    if ((type & ~MV_FLAG) == PT_BINARY) {
      item.resize(length);
    } else {
      TrimTerminator(item, TerminatorSize(type));
    }
    value.items.push_back(std::move(item));
  }
  return S_OK;
}

// Children of `storage` whose names start with `prefix` and end in eight hex digits, by number.
HRESULT ListChildren(IStorage* storage, std::u16string_view prefix,
                     std::map<std::uint32_t, std::u16string>& children) {
  ComPtr<IEnumSTATSTG> elements;
  HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.Out());
  if (FAILED(hr)) return hr;
  STATSTG stat{};
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    std::u16string name = stat.pwcsName ? stat.pwcsName : u"";
    // The enumerator allocates the name and the caller owns it, so it is freed for every element,
    // including those skipped below, after the copy is made.
    CoTaskMemFree(stat.pwcsName);
    if (stat.type != STGTY_STORAGE || name.size() != prefix.size() + 8 ||
        name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    std::uint32_t number = 0;
    bool valid = true;
    for (char16_t c : name.substr(prefix.size())) {
      int digit = (c >= u'0' && c <= u'9')   ? c - u'0'
                  : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                  : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                             : -1;
      if (digit < 0) valid = false;
      // Eight hex digits fill 32 bits exactly, so this cannot overflow. A bad digit counts as 0
      // here, and the number is then discarded through `valid`.
      number = number * 16 + static_cast<std::uint32_t>(std::max(digit, 0));
    }
    // The map sorts children by number whatever order the storage lists them in. Of two names with
    // the same number, as "0000000A" and "0000000a" would be, the first is kept.
    if (valid) children.emplace(number, name);
  }
  return S_OK;
}

// `headerCounts` may be null; otherwise it has room for two numbers and receives the next
// recipient and attachment ids, not the counts of what is stored. On failure `props` may hold the
// entries read so far.
HRESULT ReadProperties(IStorage* storage, Level level, PropertyMap& props,
                       std::uint32_t* headerCounts) {
  Bytes stream;
  HRESULT hr = ReadWholeStream(storage, kPropertyStream, stream);
  // Every message, recipient and attachment storage must have this stream, so a missing one is
  // damage.
  if (FAILED(hr)) return hr == MAPI_E_NOT_FOUND ? MAPI_E_CORRUPT_DATA : hr;
  std::size_t header = HeaderSize(level);
  if (stream.size() < header) return MAPI_E_CORRUPT_DATA;
  if (headerCounts && level != Level::Child) {
    headerCounts[0] = ReadU32(stream.data() + 8);
    headerCounts[1] = ReadU32(stream.data() + 12);
  }
  // A partial entry at the end is ignored: at the top level, a 72-byte stream leaves 40 bytes
  // after the header, which is two entries and 8 spare bytes.
  std::size_t count = (stream.size() - header) / kEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = stream.data() + header + i * kEntrySize;
    ULONG tag = ReadU32(entry);
    ULONG type = PROP_TYPE(tag);
    PropertyValue value;
    value.tag = tag;
    if (type == PT_OBJECT) continue;  // objects are read as storages by the caller
    if (!IsValueType(type)) return MAPI_E_CORRUPT_DATA;
    if (type & MV_FLAG) {
      hr = ReadMultiValued(storage, tag, value);
    } else if (std::size_t size = FixedSize(type); size > 0 && size <= 8) {
      // Values of up to 8 bytes are stored in the entry itself, and have no stream.
      value.bytes.assign(entry + 8, entry + 8 + size);
      hr = S_OK;
    } else {
      hr = ReadVariable(storage, tag, ReadU32(entry + 8), value);
    }
    if (FAILED(hr)) return hr == MAPI_E_NOT_FOUND ? MAPI_E_CORRUPT_DATA : hr;
    // Keyed by id without the type, so if an id appears twice the later entry replaces the earlier
    // one.
    props[PROP_ID(tag)] = std::move(value);
  }
  return S_OK;
}

// Calls itself for embedded messages, each level with its own ids and children. `message` is
// expected to be empty, since recipients and attachments are appended.
HRESULT ReadMessageLevel(IStorage* storage, Level level, MessageData& message) {
  std::uint32_t nextIds[2] = {0, 0};
  HRESULT hr = ReadProperties(storage, level, message.props, nextIds);
  if (FAILED(hr)) return hr;
  std::map<std::uint32_t, std::u16string> recipients, attachments;
  hr = ListChildren(storage, kRecipientPrefix, recipients);
  if (SUCCEEDED(hr)) hr = ListChildren(storage, kAttachmentPrefix, attachments);
  if (FAILED(hr)) return hr;
  for (const auto& [number, name] : recipients) {
    ComPtr<IStorage> child;
    hr = storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                              child.Out());
    if (FAILED(hr)) return hr;
    RecipientData recipient;
    recipient.rowId = number;
    hr = ReadProperties(child.get(), Level::Child, recipient.props, nullptr);
    if (FAILED(hr)) return hr;
    // The storage's name decides the row id, replacing any PR_ROWID in the properties, so that the
    // property and rowId agree.
    recipient.props[PROP_ID(PR_ROWID)] = MakeLong(PR_ROWID, static_cast<LONG>(number));
    message.recipients.push_back(std::move(recipient));
  }
  for (const auto& [number, name] : attachments) {
    ComPtr<IStorage> child;
    hr = storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                              child.Out());
    if (FAILED(hr)) return hr;
    AttachmentData attachment;
    attachment.number = number;
    hr = ReadProperties(child.get(), Level::Child, attachment.props, nullptr);
    if (FAILED(hr)) return hr;
    attachment.props[PROP_ID(PR_ATTACH_NUM)] = MakeLong(PR_ATTACH_NUM, static_cast<LONG>(number));
    ComPtr<IStorage> embedded;
    hr = child->OpenStorage(kEmbeddedStorage, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                            embedded.Out());
    // A storage that cannot be opened here is not an error: most likely the attachment just has no
    // embedded message, and `hr` is tested together with the method below.
    auto method = attachment.props.find(PROP_ID(PR_ATTACH_METHOD));
    // An attachment without a method counts as a message if the storage is there. With any other
    // method the storage is left unread, because it may hold an object that is not a message.
    bool isMessage = method == attachment.props.end() ||
                     LongOf(method->second) == static_cast<LONG>(ATTACH_EMBEDDED_MSG);
    if (SUCCEEDED(hr) && isMessage) {
      attachment.embedded = std::make_unique<MessageData>();
      hr = ReadMessageLevel(embedded.get(), Level::Embedded, *attachment.embedded);
      if (FAILED(hr)) return hr;
    }
    message.attachments.push_back(std::move(attachment));
  }
  // The header's number is used unless a child already has it or a higher one. With 2 in the
  // header and a highest recipient of 5, the next id is 6, so a new recipient cannot replace an
  // existing storage.
  message.nextRecipientId =
      std::max<ULONG>(nextIds[0], recipients.empty() ? 0 : recipients.rbegin()->first + 1);
  message.nextAttachmentId =
      std::max<ULONG>(nextIds[1], attachments.empty() ? 0 : attachments.rbegin()->first + 1);
  return S_OK;
}

// The property ids that a file computes rather than stores.
bool IsComputed(ULONG id) { return id == PROP_ID(PR_ATTACH_NUM); }

// A value's bytes as a writer takes them: copied from a message that stays, moved out of one that
// is let go (the stream then keeps the value's own bytes).
const Bytes& Handed(const Bytes& bytes) { return bytes; }
Bytes&& Handed(Bytes& bytes) { return std::move(bytes); }

// A value's stream: copied or lent from a message that stays, moved out of one that is let go.
HRESULT PutValue(IStorage* storage, const std::u16string& name, const Bytes& bytes,
                 const MessageWriting& how) {
  return how.lendValues ? LendWholeStream(storage, name, bytes)
                        : WriteWholeStream(storage, name, bytes);
}
// Chosen when the message being written is not const. The bytes are moved out, so lending does not
// apply and `bytes` must not be used afterwards.
HRESULT PutValue(IStorage* storage, const std::u16string& name, Bytes& bytes,
                 const MessageWriting&) {
  return WriteWholeStream(storage, name, std::move(bytes));
}

// A value as it is written: under `id` (its map key, or the storage's id for a named one) and
// `tag`.
template <class Value>
struct WrittenValue {
  ULONG id;
  ULONG tag;
  Value* value;
};

// The values of `props` that a file stores, in the order of the ids they are written under: named
// ids through `how.namedIds` (left out without an entry there).
template <class Props>
auto WrittenValues(Props& props, const MessageWriting& how) {
  // Holds pointers into `props`, valid as long as the map is not changed. Their constness follows
  // that of `props` and later selects whether values are copied or moved.
  std::vector<WrittenValue<std::remove_reference_t<decltype((props.begin()->second))>>> values;
  for (auto& [id, value] : props) {
    if (IsComputed(id)) continue;
    if (!how.namedIds || id < kFirstNamedId) {
      values.push_back({id, value.tag, &value});
      continue;
    }
    auto named = how.namedIds->find(id);
    // The tag is rebuilt with the storage's id and the value's own type. A named property without
    // a mapping is left out, since its id would mean nothing in the target storage.
    if (named != how.namedIds->end())
      values.push_back({named->second, PROP_TAG(PROP_TYPE(value.tag), named->second), &value});
  }
  if (how.namedIds) {
    // The map was in order of the message's ids, and translating the named ones can break that
    // order.
    std::sort(values.begin(), values.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
  }
  return values;
}

// `Props` is PropertyMap, whose values are moved into the streams, or const PropertyMap.
template <class Props>
HRESULT WriteProperties(IStorage* storage, Level level, Props& props, const MessageData* message,
                        bool hasObject, const MessageWriting& how) {
  Bytes stream(HeaderSize(level), 0);
  // `message` is null for recipients and attachments, whose 8-byte header stays zero and has no
  // room for these numbers.
  if (message && level != Level::Child) {
    PutU32(stream, 8, message->nextRecipientId);
    PutU32(stream, 12, message->nextAttachmentId);
    PutU32(stream, 16, static_cast<std::uint32_t>(message->recipients.size()));
    PutU32(stream, 20, static_cast<std::uint32_t>(message->attachments.size()));
  }
  // `size` may be at most 8, the room left in the entry; a shorter value is followed by zeros.
  auto addEntry = [&](ULONG tag, const std::uint8_t* value, std::size_t size) {
    std::size_t at = stream.size();
    stream.resize(at + kEntrySize, 0);
    PutU32(stream, at, tag);
    PutU32(stream, at + 4, kPropertyFlags);
    std::memcpy(stream.data() + at + 8, value, size);
  };
  HRESULT hr = S_OK;
  for (const auto& written : WrittenValues(props, how)) {
    const ULONG tag = written.tag;
    // Keeps the constness of the value, on which the overloads of Handed and PutValue depend.
    auto& value = *written.value;
    ULONG type = PROP_TYPE(tag);
    std::uint32_t size32 = 0;
    if (type & MV_FLAG) {
      Bytes lengths;
      std::size_t fixed = FixedSize(type);
      for (std::size_t i = 0; i < value.items.size() && SUCCEEDED(hr); ++i) {
        auto& item = value.items[i];
        if (fixed) {
          lengths.insert(lengths.end(), item.begin(), item.end());
          continue;
        }
        // Items of multi-valued strings keep their terminator, which their lengths count.
        Bytes stored(Handed(item));
        stored.resize(stored.size() + TerminatorSize(type), 0);
        std::size_t at = lengths.size();
        // A binary item gets 8 bytes, of which the last four stay zero; a string item gets 4.
        // ReadMultiValued relies on the same widths.
        lengths.resize(at + ((type & ~MV_FLAG) == PT_BINARY ? 8 : 4), 0);
        PutU32(lengths, at, static_cast<std::uint32_t>(stored.size()));
        hr = WriteWholeStream(
            storage, ValueStreamName(tag) + u"-" + Hex8(static_cast<std::uint32_t>(i)),
            std::move(stored));
      }
      size32 = static_cast<std::uint32_t>(lengths.size());
      if (SUCCEEDED(hr)) hr = WriteWholeStream(storage, ValueStreamName(tag), std::move(lengths));
      // The entry records the size of the length stream, or of the packed items for fixed-size
      // types, not the total of all items.
      addEntry(tag, reinterpret_cast<const std::uint8_t*>(&size32), 4);
    } else if (std::size_t size = FixedSize(type); size > 0 && size <= 8) {
      // Copies no more than the value holds, so one shorter than its type is padded with zeros
      // instead of being read past its end.
      addEntry(tag, value.bytes.data(), std::min(size, value.bytes.size()));
    } else {
      // A string's stream holds its characters only, as the common clients write it; the size
      // in the property stream counts the terminator.
      size32 = static_cast<std::uint32_t>(value.bytes.size() + TerminatorSize(type));
      hr = PutValue(storage, ValueStreamName(tag), value.bytes, how);
      addEntry(tag, reinterpret_cast<const std::uint8_t*>(&size32), 4);
    }
    if (FAILED(hr)) return hr;
  }
  if (hasObject) {
    addEntry(PR_ATTACH_DATA_OBJ, reinterpret_cast<const std::uint8_t*>(&kObjectSize), 4);
  }
  // Written last, because its entries are collected while the values are written.
  return WriteWholeStream(storage, kPropertyStream, std::move(stream));
}

HRESULT ClearMessageElements(IStorage* storage) {
  ComPtr<IEnumSTATSTG> elements;
  HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.Out());
  if (FAILED(hr)) return hr;
  // Names are gathered first and destroyed afterwards, so that the storage does not change while
  // it is being enumerated.
  std::vector<std::u16string> names;
  STATSTG stat{};
  ULONG fetched = 0;
  while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
    std::u16string name = stat.pwcsName ? stat.pwcsName : u"";
    CoTaskMemFree(stat.pwcsName);
    // Everything whose name starts with two underscores goes, whether this code would write it
    // again or not; other elements stay. Whatever a caller stores under such a name must therefore
    // be written after the message.
    if (name.starts_with(u"__")) names.push_back(name);
  }
  for (const auto& name : names) {
    hr = storage->DestroyElement(name.c_str());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// `Message` is MessageData, whose values are moved into the streams, or const MessageData.
template <class Message>
HRESULT WriteMessageLevel(IStorage* storage, Level level, Message& message,
                          const MessageWriting& how) {
  // Without this, streams of removed properties and storages of removed recipients or attachments
  // would survive, and ListChildren would find those children again on the next read.
  HRESULT hr = ClearMessageElements(storage);
  if (SUCCEEDED(hr)) hr = WriteProperties(storage, level, message.props, &message, false, how);
  for (auto& recipient : message.recipients) {
    // Stops at the first failure from the steps before the loop or from the previous recipient.
    // Nothing is undone, so the storage may be left partly written.
    if (FAILED(hr)) return hr;
    ComPtr<IStorage> child;
    hr = storage->CreateStorage((kRecipientPrefix + Hex8(recipient.rowId)).c_str(),
                                STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                child.Out());
    if (SUCCEEDED(hr))
      hr = WriteProperties(child.get(), Level::Child, recipient.props, nullptr, false, how);
  }
  for (auto& attachment : message.attachments) {
    if (FAILED(hr)) return hr;
    ComPtr<IStorage> child;
    hr = storage->CreateStorage((kAttachmentPrefix + Hex8(attachment.number)).c_str(),
                                STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                child.Out());
    if (SUCCEEDED(hr)) {
      // The flag adds the PR_ATTACH_DATA_OBJ entry, which announces the embedded storage created
      // next.
      hr = WriteProperties(child.get(), Level::Child, attachment.props, nullptr,
                           attachment.embedded != nullptr, how);
    }
    if (SUCCEEDED(hr) && attachment.embedded) {
      ComPtr<IStorage> embedded;
      hr = child->CreateStorage(kEmbeddedStorage,
                                STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                embedded.Out());
      // The template argument is spelled out because a unique_ptr gives a non-const message even
      // when its owner is const. Deduction would then pick the moving variant and empty the
      // embedded messages of a message that is meant to stay.
      if (SUCCEEDED(hr))
        hr = WriteMessageLevel<Message>(embedded.get(), Level::Embedded, *attachment.embedded,
                                        how);
    }
  }
  return hr;
}

}  // namespace

HRESULT ReadMessage(IStorage* storage, MessageLevel level, MessageData& message) {
  if (!storage) return MAPI_E_INVALID_PARAMETER;
  // Earlier content is dropped before reading, so after a failure `message` holds only what was
  // read until then.
  message = MessageData{};
  HRESULT hr = ReadMessageLevel(
      storage, level == MessageLevel::TopLevel ? Level::TopLevel : Level::Embedded, message);
  // Done once from the top for a complete message, with 0 as the inherited code page.
  if (SUCCEEDED(hr)) StampCodePages(message, 0);
  return hr;
}

HRESULT WriteMessage(IStorage* storage, MessageLevel level, const MessageData& message,
                     const MessageWriting& how) {
  if (!storage) return MAPI_E_INVALID_PARAMETER;
  return WriteMessageLevel(
      storage, level == MessageLevel::TopLevel ? Level::TopLevel : Level::Embedded, message, how);
}

HRESULT WriteMessage(IStorage* storage, MessageLevel level, MessageData&& message) {
  if (!storage) return MAPI_E_INVALID_PARAMETER;
  // `message` is a named variable and so an lvalue here, which selects the WriteMessageLevel that
  // moves values out as it goes.
  HRESULT hr = WriteMessageLevel(
      storage, level == MessageLevel::TopLevel ? Level::TopLevel : Level::Embedded, message,
      MessageWriting{});
  // Reset on success and failure alike, because a write that stops midway leaves some values
  // already moved out. Only a null storage returns with the message intact.
  message = MessageData{};
  return hr;
}

}  // namespace platform::mapi
