// Where Internet mail is on disk, as the import command is given it: one .eml file, one mbox
// file, one Maildir (cur/ and new/; tmp/ holds deliveries in progress and is left alone), a
// Maildir++ tree (sub folders as ".Sub.Folder" beside cur/ and new/) or a directory of Maildirs
// (each directory one folder, nested as on disk; .eml and .mbox files in such a directory belong
// to the folder it stands for). Files are listed in name order, so that a second import walks
// them in the same order. Links to directories inside the tree are left out and listed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::outlook {

struct MailFile {
  std::filesystem::path file;
  bool read = false;  // Maildir "S" flag in cur/; messages in new/ are unread
};

// The mail for one folder: its path below the folder named on the command line (empty: that
// folder itself) and either message files or one mbox file.
struct MailFolderSource {
  std::vector<std::u16string> path;
  std::vector<MailFile> files;
  std::optional<std::filesystem::path> mbox;
};

// True for what the Internet-mail import takes: a directory, an .eml or .mbox file, or a file that
// starts like mail (a "From " line or a header field). False for .msg files, other files and
// missing paths.
bool IsInternetMailSource(const std::filesystem::path& source);

// What a walk of the source found: the folders in the order to import them (a folder before its
// sub folders), and the links to directories met on the way, which are never followed (a link
// back up the tree would otherwise be walked without end).
struct InternetMailTree {
  std::vector<MailFolderSource> folders;
  std::vector<std::filesystem::path> linksLeftOut;
};

// The mail of `source` (itself followed when it is a link). No folders, with `problem` set, when
// `source` holds no mail this import understands.
InternetMailTree FindInternetMail(const std::filesystem::path& source, std::string& problem);

// The read state a Maildir file name records in its info part (":2,FLAGS" or "!2,FLAGS").
bool MaildirNameSaysRead(const std::string& name);

}  // namespace platform::outlook
