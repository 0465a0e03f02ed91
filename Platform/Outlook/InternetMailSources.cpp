/*
 * Finds Internet mail on disk and lists it as folders to import, without parsing any message.
 * FindInternetMail takes a single file as one source and hands a directory to WalkDirectory, which
 * passes Maildirs to WalkMaildir; the two call each other down the tree and append to one shared
 * InternetMailTree. Entries are sorted by name at each level, and links to directories are
 * recorded instead of entered.
 */
#include "Platform/Outlook/InternetMailSources.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace fs = std::filesystem;
namespace {

std::string Start(const fs::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string start(count, '\0');
  in.read(start.data(), static_cast<std::streamsize>(count));
  // Cut to what was really read, so a short file gives a short string without padding and a file
  // that cannot be opened gives an empty one.
  start.resize(static_cast<std::size_t>(in.gcount()));
  return start;
}

std::string Lowered(std::string text) {
  // Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes stay
  // as they are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ExtensionOf(const fs::path& file) { return Lowered(file.extension().string()); }

// An mbox "From " line or a header field ("Name:" with the printable characters a field name
// may have) at the very start: a file without it goes the way of Outlook message files, whose
// reader says it is not one.
bool StartsLikeMail(const std::string& start) {
  if (start.rfind("From ", 0) == 0) return true;
  std::size_t colon = start.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // Accepts '!' to '~' before the colon. "Subject: x" passes, while "Dear all: x" fails at the
  // space. Bytes above 0x7F fail whether char is signed or not.
  for (std::size_t i = 0; i < colon; ++i)
    if (start[i] <= ' ' || start[i] > '~') return false;
  return true;
}

bool IsMbox(const fs::path& file) {
  return ExtensionOf(file) == ".mbox" || Start(file, 5) == "From ";
}

bool IsDirectory(const fs::path& dir) {
  std::error_code error;
  return fs::is_directory(dir, error);
}

// A link that leads to a directory: never walked into, since a link back up the tree ("self ->
// .") would make the walk endless and bring the same mail in again under every name it goes by.
bool IsLinkToDirectory(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_symlink(error) && IsDirectory(entry.path());
}

// Both folders are required; tmp is not asked for.
bool IsMaildir(const fs::path& dir) { return IsDirectory(dir / "cur") && IsDirectory(dir / "new"); }

std::vector<fs::directory_entry> SortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  // An error ends the listing and what was read so far is returned, so an unreadable directory
  // looks empty.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

bool IsHidden(const fs::path& path) {
  std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

void AddMaildirFiles(const fs::path& dir, bool inCur, MailFolderSource& folder) {
  for (const auto& entry : SortedEntries(dir)) {
    std::error_code error;
    if (IsHidden(entry.path()) || !entry.is_regular_file(error)) continue;
    // Flags count only in cur: a file in new is unread even when its name ends in ":2,S".
    folder.files.push_back({entry.path(), inCur && MaildirNameSaysRead(entry.path().filename())});
  }
}

std::vector<std::u16string> Joined(std::vector<std::u16string> path, const std::string& name) {
  path.push_back(Utf8ToUtf16(name));
  return path;
}

void WalkDirectory(const fs::path& dir, const std::vector<std::u16string>& path,
                   InternetMailTree& out);

void WalkMaildir(const fs::path& dir, const std::vector<std::u16string>& path,
                 InternetMailTree& tree) {
  std::vector<MailFolderSource>& out = tree.folders;
  // The reference holds only until the vector grows, so both file lists are filled before the loop
  // below appends sub folders. The entry is added even for an empty Maildir, which still becomes a
  // folder.
  MailFolderSource& folder = out.emplace_back();
  folder.path = path;
  AddMaildirFiles(dir / "cur", true, folder);
  AddMaildirFiles(dir / "new", false, folder);
  for (const auto& entry : SortedEntries(dir)) {
    std::string name = entry.path().filename().string();
    if (!IsDirectory(entry.path()) || name == "cur" || name == "new" || name == "tmp") continue;
    const bool maildirPlus = name.size() > 1 && name[0] == '.';
    // A dotted name must itself be a Maildir to count as a sub folder, so other hidden directories
    // are passed over. Names without a dot go on to WalkDirectory.
    if (maildirPlus ? !IsMaildir(entry.path()) : name[0] == '.') continue;
    // Tested after the filters above, so only links that would have been imported as folders are
    // reported as left out.
    if (IsLinkToDirectory(entry)) {
      tree.linksLeftOut.push_back(entry.path());
      continue;
    }
    if (maildirPlus) {
      // Maildir++: ".Lists.Linux" is the folder Lists/Linux; the dots are the separators.
      std::vector<std::u16string> subPath = path;
      // For ".Lists.Linux" (12 characters) the first dot after index 1 is at 6, giving "Lists";
      // from 7 none is found, so the end at 12 gives "Linux", and start becomes 13 and ends the
      // loop. Empty parts, as between two dots in a row, are dropped.
      std::size_t start = 1;
      while (start <= name.size()) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        if (dot > start) subPath.push_back(Utf8ToUtf16(name.substr(start, dot - start)));
        start = dot + 1;
      }
      MailFolderSource& sub = out.emplace_back();
      sub.path = subPath;
      AddMaildirFiles(entry.path() / "cur", true, sub);
      AddMaildirFiles(entry.path() / "new", false, sub);
    } else {
      WalkDirectory(entry.path(), Joined(path, name), tree);
    }
  }
}

void WalkDirectory(const fs::path& dir, const std::vector<std::u16string>& path,
                   InternetMailTree& tree) {
  if (IsMaildir(dir)) return WalkMaildir(dir, path, tree);
  std::vector<MailFolderSource>& out = tree.folders;
  // An index and not a reference, since the vector grows during the walk. The entry for this
  // directory's .eml files is inserted here on the first one found: with "a/" sorted before
  // "b.eml", the folders of "a" are already listed and move back, so the parent still comes before
  // its sub folders.
  std::size_t messagesAt = out.size();
  bool hasMessages = false;
  for (const auto& entry : SortedEntries(dir)) {
    if (IsHidden(entry.path())) continue;
    std::error_code error;
    // Must come before the is_directory test, which follows links and would send the walk into the
    // target.
    if (IsLinkToDirectory(entry)) {
      tree.linksLeftOut.push_back(entry.path());
      continue;
    }
    if (entry.is_directory(error)) {
      WalkDirectory(entry.path(), Joined(path, entry.path().filename().string()), tree);
      continue;
    }
    if (!entry.is_regular_file(error)) continue;
    std::string extension = ExtensionOf(entry.path());
    if (extension == ".eml") {
      if (!hasMessages)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(messagesAt),
                   MailFolderSource{path, {}, std::nullopt});
      hasMessages = true;
      out[messagesAt].files.push_back({entry.path(), false});
    } else if (extension == ".mbox") {
      MailFolderSource& box = out.emplace_back();
      // An mbox file becomes a folder of its own named after the file: "work.mbox" fills the sub
      // folder "work".
      box.path = Joined(path, entry.path().stem().string());
      box.mbox = entry.path();
    }
  }
}

}  // namespace

// Looks from the last marker, so an earlier ":2," in the name does no harm. In "123.host:2,RS" the
// marker is at 8, the search starts at 11 and finds S at 12. A name without a marker is unread.
bool MaildirNameSaysRead(const std::string& name) {
  std::size_t info = name.rfind(":2,");
  if (info == std::string::npos) info = name.rfind("!2,");
  if (info == std::string::npos) return false;
  return name.find('S', info + 3) != std::string::npos;
}

bool IsInternetMailSource(const fs::path& source) {
  std::error_code error;
  // Any directory is accepted without looking inside; whether it holds mail is found out by
  // FindInternetMail.
  if (fs::is_directory(source, error)) return true;
  if (!fs::is_regular_file(source, error)) return false;
  std::string extension = ExtensionOf(source);
  if (extension == ".eml" || extension == ".mbox") return true;
  // Decided by name before the content is looked at, so a .msg file goes to the message-file
  // import whatever its first bytes are.
  if (extension == ".msg") return false;
  return StartsLikeMail(Start(source, 1000));
}

InternetMailTree FindInternetMail(const fs::path& source, std::string& problem) {
  InternetMailTree tree;
  std::error_code error;
  if (fs::is_directory(source, error)) {
    WalkDirectory(source, {}, tree);
    if (tree.folders.empty()) problem = "it holds no Maildir, .eml or .mbox file";
    return tree;
  }
  // Follows links, so a link to a mail file is taken like the file itself.
  if (!fs::is_regular_file(source, error)) {
    problem = "there is no such file or folder";
    return tree;
  }
  MailFolderSource& folder = tree.folders.emplace_back();
  // Whatever is not an mbox is taken as one unread message. Whether it really is one shows only
  // when it is parsed, and then it is skipped with a reason.
  if (IsMbox(source))
    folder.mbox = source;
  else
    folder.files.push_back({source, false});
  return tree;
}

}  // namespace platform::outlook
