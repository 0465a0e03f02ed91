/*
 * Brings Internet mail from disk into a message store. Import asks FindInternetMail for the
 * folders to fill, then for each one finds or makes the store folder, loads the digests already in
 * it, and parses and maps the messages one by one. Store drops a message whose digest is known and
 * hands the others to a MessageSaveQueue, whose threads write them. Digests must be loaded before
 * the first push into a folder, and the queue must be finished before its count and failure are
 * read.
 */
#include "Platform/Outlook/InternetMailImporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "Platform/Mapi/InternetMessageParser.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace fs = std::filesystem;
using namespace platform::mapi;

namespace {

// Seconds since the Unix epoch. The file clock's own epoch is left to the implementation, so the
// time goes through the system clock first. A time that cannot be read gives no value rather than
// an error, and the message is imported without it.
std::optional<std::int64_t> FileTime(const fs::path& file) {
  std::error_code error;
  auto written = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// Compares one UTF-16 unit at a time, which needs equal lengths; the size test also keeps b[i] in
// range.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToUpper16(a[i]) != ToUpper16(b[i])) return false;
  return true;
}

std::u16string DisplayNameOf(MailStore& store, const GUID& folder) {
  PropertyMap props = store.FolderProps(folder);
  auto found = props.find(PROP_ID(PR_DISPLAY_NAME_W));
  return found == props.end() ? std::u16string() : UnicodeOf(found->second);
}

// The digest a message's PR_SEARCH_KEY holds, when it holds one of the import's.
std::optional<std::array<std::uint8_t, kInternetMessageDigestBytes>> DigestIn(
    const PropertyMap& props) {
  auto found = props.find(PROP_ID(PR_SEARCH_KEY));
  // The size test guards the copy below into a fixed array. A search key of another length is
  // treated as no digest, so it can neither match nor block an imported message.
  if (found == props.end() || PROP_TYPE(found->second.tag) != PT_BINARY ||
      found->second.bytes.size() != kInternetMessageDigestBytes)
    return std::nullopt;
  std::array<std::uint8_t, kInternetMessageDigestBytes> digest;
  std::copy(found->second.bytes.begin(), found->second.bytes.end(), digest.begin());
  return digest;
}

}  // namespace

// With `saveThreads` 0 the core count is held between 2 and 8: hardware_concurrency may report 0,
// which becomes 2, and 16 cores give 8.
InternetMailImporter::InternetMailImporter(MailStore& store, const GUID& target,
                                           ImportProgress& progress, std::ostream& err,
                                           unsigned saveThreads)
    : m_store(store),
      m_target(target),
      m_progress(progress),
      m_err(err),
      // Saves wait mostly for the disk: a few more writers than cores keep it busy.
      m_saveThreads(saveThreads ? saveThreads
                                : std::clamp(std::thread::hardware_concurrency(), 2u, 8u)) {}

void InternetMailImporter::ShowProgress(const MessageSaveQueue& queue) {
  // Duplicates count as handled, so the line keeps moving on a second run where nearly nothing is
  // saved.
  m_progress.Update(queue.Saved() + m_counts.alreadyThere);
}

void InternetMailImporter::Skip(const std::string& name, const std::string& reason) {
  ++m_counts.skipped;
  // The progress line has no newline of its own; without this the reason would be written onto the
  // end of it.
  m_progress.Clear();
  m_err << "tamber-mailhost: skipped " << name << ": " << reason << ".\n";
}

// Walks down from the target one name at a time, making what is missing: for Lists/Linux with
// Lists present, only Linux is made and foldersMade grows by 1. An empty path returns the target
// itself. No value means a folder could not be made; those made before it stay.
std::optional<GUID> InternetMailImporter::FolderFor(const std::vector<std::u16string>& path) {
  GUID current = m_target;
  for (const std::u16string& name : path) {
    std::optional<GUID> found;
    for (const GUID& child : m_store.ChildFolders(current)) {
      if (SameNameIgnoringCase(DisplayNameOf(m_store, child), name)) {
        found = child;
        break;
      }
    }
    if (!found) {
      GUID created;
      if (FAILED(m_store.CreateFolder(current, name, u"", u"IPF.Note", true, created)))
        return std::nullopt;
      ++m_counts.foldersMade;
      found = created;
    }
    current = *found;
  }
  return current;
}

MessageData InternetMailImporter::MapForImport(GMimeMessage* message,
                                               const InternetDelivery& delivery) {
  MessageData data;
  MapInternetMessage(message, delivery, data);
  Bytes digest = InternetMessageDigest(message);
  // An empty digest adds no key here, so an empty binary value never stands in for a digest.
  if (!digest.empty())
    data.props[PROP_ID(PR_SEARCH_KEY)] = MakeBinary(PR_SEARCH_KEY, std::move(digest));
  return data;
}

void InternetMailImporter::LoadKnownDigests(const GUID& folder) {
  std::string key = GuidFileStem(folder);
  // Tested with count because the operator[] below creates the entry. A folder without any digests
  // thus counts as loaded too and is not read again.
  if (m_knownDigests.count(key)) return;
  std::set<Digest>& digests = m_knownDigests[key];
  // One message's row at a time: the rows of the whole folder at once would hold every message's
  // properties (kilobytes each) where only its digest is kept.
  PropertyMap row;
  for (const GUID& message : m_store.MessagesIn(folder)) {
    // A message whose row cannot be had adds no digest; it does not stop the import.
    if (!m_store.ContentsRow(folder, message, row)) continue;
    if (auto digest = DigestIn(row)) digests.insert(*digest);
  }
}

bool InternetMailImporter::Store(MessageData data, const GUID& folder, const std::string& name,
                                 MessageSaveQueue& queue) {
  // Taken before the save is done, so that a second copy later in the same run is seen too. A
  // message GMime could not write has no digest and is stored.
  if (auto digest = DigestIn(data.props)) {
    // One insert both looks up and records: second is false when the digest was there, from an
    // earlier run or from earlier in this one.
    if (!m_knownDigests[GuidFileStem(folder)].insert(*digest).second) {
      ++m_counts.alreadyThere;
      ShowProgress(queue);
      return true;
    }
  }
  // False here travels up through ImportFiles or ImportMbox and ends the loop in Import, which
  // gets the reason from the queue.
  if (!queue.Push(folder, std::move(data), name)) return false;
  ShowProgress(queue);
  return true;
}

bool InternetMailImporter::ImportFiles(const MailFolderSource& source, const GUID& folder,
                                       MessageSaveQueue& queue) {
  for (const MailFile& file : source.files) {
    std::string name = file.file.string();
    MessageData data;
    {
      std::string reason;
      GObjectHolder<GMimeMessage> message = ParseInternetMessageFile(file.file, reason);
      if (!message) {
        Skip(name, reason);
        continue;
      }
      data = MapForImport(message.get(), InternetDelivery{file.read, FileTime(file.file)});
    }  // the parsed message and its bytes go before the save queue may make this thread wait
    if (!Store(std::move(data), folder, name, queue)) return false;
  }
  return true;
}

bool InternetMailImporter::ImportMbox(const fs::path& mbox, const GUID& folder,
                                      MessageSaveQueue& queue) {
  std::string reason;
  auto reader = MboxReader::Open(mbox, reason);
  if (!reader) {
    Skip(mbox.string(), reason);
    // A mailbox that cannot be opened counts as one skipped item and not as a store failure, so
    // the remaining folders are still imported.
    return true;
  }
  std::optional<std::int64_t> fileTime = FileTime(mbox);
  GObjectHolder<GMimeMessage> message;
  bool read = false;
  // Next can return true with an empty `message`: that entry could not be read, `reason` says why,
  // and the reader goes on to the next one. False ends the mailbox.
  while (reader->Next(message, read, reason)) {
    std::string name = mbox.string() + " message " + std::to_string(reader->Entry());
    if (!message) {
      Skip(name, reason);
      continue;
    }
    MessageData data = MapForImport(message.get(), InternetDelivery{read, fileTime});
    // Frees the parsed message before Store, which may wait for room in the queue; the mapped data
    // no longer needs it.
    message.reset();
    if (!Store(std::move(data), folder, name, queue)) return false;
  }
  return true;
}

bool InternetMailImporter::Import(const fs::path& source) {
  std::string problem;
  InternetMailTree tree = FindInternetMail(source, problem);
  const std::vector<MailFolderSource>& folders = tree.folders;
  for (const fs::path& link : tree.linksLeftOut) {
    ++m_counts.linksLeftOut;
    m_err << "tamber-mailhost: left out " << link.string()
          << ": it is a link to a folder, which the import does not follow.\n";
  }
  if (folders.empty()) {
    m_err << "tamber-mailhost: nothing was imported from " << source.string() << ": " << problem
          << ".\n";
    return false;
  }
  MessageSaveQueue queue(m_store, m_saveThreads);
  bool whole = true;
  // Inside the loop `source` is the folder being filled and hides the parameter of the same name.
  for (const MailFolderSource& source : folders) {
    std::optional<GUID> folder = FolderFor(source.path);
    if (!folder) {
      std::string path;
      for (const auto& part : source.path) path += "/" + Utf16ToUtf8(part);
      m_progress.Clear();
      m_err << "tamber-mailhost: the folder " << path
            << " could not be made; the import stopped.\n";
      whole = false;
      // Leaves the loop but not the method, so messages queued for earlier folders are still
      // finished and counted below.
      break;
    }
    LoadKnownDigests(*folder);  // what the folder holds, read before the first save into it
    bool stored = source.mbox ? ImportMbox(*source.mbox, *folder, queue)
                              : ImportFiles(source, *folder, queue);
    if (!stored) break;
  }
  // The saves run on other threads, so the final count and any failure are settled only after
  // this. A failure that arises after the last push is also caught here, where no Store call could
  // have returned false for it.
  queue.Finish();
  m_counts.imported = queue.Saved();
  if (auto failure = queue.Failure()) {
    m_progress.Clear();
    m_err << "tamber-mailhost: " << *failure << "; the import stopped there.\n";
    whole = false;
  }
  return whole;
}

int ImportInternetMail(MailStore& store, const GUID& folder, const fs::path& source,
                       std::ostream& out, std::ostream& err, bool errIsTerminal) {
  ImportProgress progress(err, errIsTerminal);
  InternetMailImporter importer(store, folder, progress, err);
  // Skipped messages leave `whole` true; they reach the result through the count below. Three
  // skipped messages and a failed store return 3 + 1 = 4.
  bool whole = importer.Import(source);
  progress.Clear();
  const ImportCounts& counts = importer.Counts();
  char timing[64];
  std::snprintf(timing, sizeof timing, "%.1f s (%.0f messages/s)", progress.ElapsedSeconds(),
                progress.Rate(counts.imported));
  out << source.string() << ": " << counts.imported << " messages imported, " << counts.alreadyThere
      << " already there, " << counts.skipped << " skipped, " << counts.foldersMade
      << " folders made, ";
  if (counts.linksLeftOut != 0) out << counts.linksLeftOut << " links to folders left out, ";
  out << "in " << timing << "\n";
  return static_cast<int>(counts.skipped) + (whole ? 0 : 1);
}

}  // namespace platform::outlook
