// What every command of tamber-mailhost works with: the output streams, the profile's session,
// and the look-ups the commands share (folders by their '/'-joined display names, messages by
// their hex entry ids). Errors are one sentence on `err`, prefixed with the program's name; every
// text that comes from mail or from the file system is shown with its control characters escaped
// (TerminalText.h), so a subject or a folder name cannot recolour the terminal or break a line.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "Platform/Mapi/MapiSession.h"

namespace platform::outlook {

class MailHostContext {
 public:
  MailHostContext(std::filesystem::path profile, std::ostream& out, std::ostream& err)
      : m_profile(std::move(profile)), m_out(out), m_err(err) {}

  std::ostream& Out() { return m_out; }
  std::ostream& Err() { return m_err; }
  const std::filesystem::path& Profile() const { return m_profile; }

  // Writes "tamber-mailhost: <sentence>" on the error stream and returns `code`.
  int Fail(const std::string& sentence, int code = 1);
  // A line of output that a caller may be waiting for (e.g. the id of a stored message): written
  // and flushed at once, so that it is out even if the process is killed right after.
  void Report(const std::string& line);

  // Opens the profile's session. 0, or the exit code after reporting why it failed.
  int Open();
  mapi::MapiSession& Session() { return *m_session.get(); }
  std::shared_ptr<mapi::MailStore> DefaultStore() { return m_session->DefaultStore(); }

  // The folder of the default store named by `path` ("Inbox/Projects", names compared without
  // regard to case; the empty path is the top of the store).
  std::optional<GUID> FindFolder(const std::string& path);
  // The message named by a hex entry id (either case of the hex digits).
  std::optional<mapi::StoreEntryId> MessageId(const std::string& hex);
  // The store of this profile holding `id`'s object, null when none.
  std::shared_ptr<mapi::MailStore> StoreOf(const mapi::StoreEntryId& id);

 private:
  std::filesystem::path m_profile;
  std::ostream& m_out;
  std::ostream& m_err;
  ComPtr<mapi::MapiSession> m_session;
};

// The display name of `folder` in `store`, empty when it has none.
std::u16string FolderDisplayName(mapi::MailStore& store, const GUID& folder);

}  // namespace platform::outlook
