// libFuzzer entry for stored message containers. The first input byte says whether the message
// is secured (bit 0: the archive key is given, as for a secured archive); the rest is the
// container as a database row holds it. It is unpacked as the search program, the retriever and
// the converter unpack it, then read once more through the engine itself: every entry listed,
// entry 0 tested (as the key check does) and extracted into memory.
//
// Besides crashes, leaks and sanitizer reports, a message handed out must be whole: as long as
// the directory says, and vouched for by its CRC (plain entries, and AES entries that keep one)
// or by its authentication code (AES entries). Anything else aborts: a damaged container passed
// off as a message.
#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/SQL/MessageContainerReader.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/ZipEngine/AesAuthentication.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/ZipHandles.h"

namespace {

// The archive key of the seed containers in tests/fuzz/corpus/container.
constexpr char16_t kArchiveKey[] = u"fuzz archive key";

[[noreturn]] void Refuse(const char* what) {
  std::fprintf(stderr, "container fuzzer: %s\n", what);
  std::abort();
}

// What the container's directory says of entry 0, read with libzip alone.
struct EntryFacts {
  zip_stat_t stat;
  bool authenticates = false;  // an AES entry whose code matches with the archive key
};

bool ReadEntryFacts(const BYTE* data, size_t size, EntryFacts& facts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  zipengine::ZipHandle archive(
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr);
  if (source && !archive) zip_source_free(source);
  zip_error_fini(&error);
  zip_stat_init(&facts.stat);
  if (!archive || zip_stat_index(archive.get(), 0, 0, &facts.stat) != 0) return false;
  const std::string key = platform::Utf16ToUtf8(kArchiveKey);
  if ((facts.stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
      facts.stat.encryption_method != ZIP_EM_NONE)
    facts.authenticates =
        zipengine::AesEntryAuthenticates(archive.get(), 0, facts.stat.encryption_method, key);
  return true;
}

// A message handed out from the container must be the entry, whole and checked.
void CheckHandedOut(const BYTE* container, size_t containerSize, const ExtractedMessage& message) {
  EntryFacts facts;
  if (!ReadEntryFacts(container, containerSize, facts)) Refuse("unpacked an unreadable container");
  const zip_stat_t& stat = facts.stat;
  if (!(stat.valid & ZIP_STAT_SIZE) || stat.size != message.dwSize)
    Refuse("message size differs from the entry's");
  const auto* bytes = static_cast<const Bytef*>(GlobalLock(message.hData));
  if (!bytes && message.dwSize) Refuse("message block cannot be locked");
  const uLong crc = crc32(0, bytes, message.dwSize);
  GlobalUnlock(message.hData);
  const bool encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  if (encrypted && !facts.authenticates) Refuse("AES entry handed out without its code");
  const bool crcKept = !encrypted || stat.crc != 0;
  if (crcKept && (!(stat.valid & ZIP_STAT_CRC) || stat.crc != crc))
    Refuse("message CRC differs from the entry's");
}

// The engine's own calls as other readers make them; only their faults matter here.
void ReadThroughEngine(BYTE* data, size_t size, bool secured) {
  CZipMemFile stored(data, static_cast<UINT>(size), 0);
  CZipArchive zip;
  try {
    zip.Open(stored, CZipArchive::zipOpen);
    if (secured) zip.SetPassword(kArchiveKey);
    for (ZIP_INDEX_TYPE i = 0, count = zip.GetCount(); i < count && i < 64; ++i) {
      if (CZipFileHeader* header = zip.GetFileInfo(i)) {
        header->GetFileName(true);
        header->IsDirectory();
      }
    }
    zip.TestFile(0, 65536);
  } catch (const CZipException&) {
  }
  zip.Close(CZipArchive::afAfterException);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 0x7FFFFFFF) return 0;
  const bool secured = (data[0] & 1) != 0;
  // The row's bytes are SQLite's own and read only; the engine takes them as mutable.
  BYTE* container = const_cast<BYTE*>(data + 1);
  const size_t length = size - 1;
  const int stored = static_cast<int>(length);

  ExtractedMessage message;
  const int result = ExtractMessageContainer(container, stored, secured, kArchiveKey,
                                             MessageSizeLimit(0, stored), message);
  if (result == 1) {
    CheckHandedOut(container, length, message);
    GlobalFree(message.hData);
  } else if (message.hData) {
    Refuse("a failed extraction handed out a block");
  }
  ReadThroughEngine(container, length, secured);
  return 0;
}
