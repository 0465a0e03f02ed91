// Imports Internet mail (InternetMailSources.h) into a folder of a message store, as a mail
// client stores received mail: each message parsed with GMime, mapped into a MAPI message
// (Platform/Mapi/InternetMessageMapper.h) and written through the store's own save, which puts
// the whole .msg file in place with one rename, on a few threads at once (MessageSaveQueue.h): an
// import stopped at any point (even by kill -9) leaves only whole messages. Sub folders are made as
// needed. Each stored message keeps a digest of the message as it was read (its Message-ID, every
// other header field and its body; InternetMessageDigest.h) as its PR_SEARCH_KEY. A message whose
// digest the target folder already holds is the same message and is not stored again, so an
// import run a second time over the same mail adds only what the first run did not, while
// different messages that share a Message-ID are all stored. Messages stored without a digest (by
// other means) are not taken for any imported one. A message that cannot be read
// is skipped with its name and the reason on `err`, and the import goes on; only a store that
// cannot save stops it. Not thread-safe: one importer per thread (its saving threads are its own).
#pragma once

#include <gmime/gmime.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Platform/Mapi/InternetMessageDigest.h"
#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Outlook/ImportProgress.h"
#include "Platform/Outlook/InternetMailSources.h"
#include "Platform/Outlook/MessageSaveQueue.h"

namespace platform::outlook {

struct ImportCounts {
  std::size_t imported = 0;
  std::size_t alreadyThere = 0;  // the same message (its digest) in the same folder
  std::size_t skipped = 0;       // not readable as a message
  std::size_t foldersMade = 0;
  std::size_t linksLeftOut = 0;  // links to directories, never followed
};

class InternetMailImporter {
 public:
  // `saveThreads` messages are saved at once (0: a number that suits the machine).
  InternetMailImporter(mapi::MailStore& store, const GUID& target, ImportProgress& progress,
                       std::ostream& err, unsigned saveThreads = 0);

  // Imports everything in `source`. False when `source` holds no mail at all or the store could
  // not save a message (the reason is on `err`); skipped messages do not make it false.
  bool Import(const std::filesystem::path& source);

  const ImportCounts& Counts() const { return m_counts; }

 private:
  std::optional<GUID> FolderFor(const std::vector<std::u16string>& path);
  // Reads the digests of the messages `folder` holds already, once per folder and run.
  void LoadKnownDigests(const GUID& folder);
  // The mapping of `message` for the store, with its digest as PR_SEARCH_KEY.
  static mapi::MessageData MapForImport(GMimeMessage* message,
                                        const mapi::InternetDelivery& delivery);
  bool ImportFiles(const MailFolderSource& source, const GUID& folder, MessageSaveQueue& queue);
  bool ImportMbox(const std::filesystem::path& mbox, const GUID& folder, MessageSaveQueue& queue);
  // Stores one mapped message unless the folder holds its digest; false only when the store
  // failed.
  bool Store(mapi::MessageData data, const GUID& folder, const std::string& name,
             MessageSaveQueue& queue);
  void ShowProgress(const MessageSaveQueue& queue);
  void Skip(const std::string& name, const std::string& reason);

  mapi::MailStore& m_store;
  GUID m_target;
  ImportProgress& m_progress;
  std::ostream& m_err;
  unsigned m_saveThreads;
  ImportCounts m_counts;
  // A digest is a fixed 32 bytes, so memory grows by little more than that per message.
  using Digest = std::array<std::uint8_t, mapi::kInternetMessageDigestBytes>;
  std::map<std::string, std::set<Digest>> m_knownDigests;  // by folder's hex id
};

// The import command's entry for Internet mail: imports `source` into `folder` of `store`,
// showing progress on `err` when it is a terminal and printing one summary line on `out`.
// Returns the number of problems (skipped messages, a source without mail, a failed store).
int ImportInternetMail(mapi::MailStore& store, const GUID& folder,
                       const std::filesystem::path& source, std::ostream& out, std::ostream& err,
                       bool errIsTerminal);

}  // namespace platform::outlook
