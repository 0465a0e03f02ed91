// Files and folders that hold mail, keys or options: made owner-only (file 0600, folder 0700)
// when this process makes them. Existing ones are left as they are, since their mode is the
// user's choice. Programs and libraries that create such files by themselves (SQLite, libzip)
// give new files 0666 less the umask, so the file is made here first and they open it.
#pragma once

#include <filesystem>

namespace platform {

// Makes an empty file with mode 0600 when nothing exists at |file| (a link there is not
// followed). True when a file is there afterwards; false (errno set) otherwise, above all when
// the folder is missing.
bool CreatePrivateFileIfMissing(const std::filesystem::path& file);
// Makes the folder with mode 0700 when it is missing (its parent must exist). True when it was
// made now; false when it existed or could not be made (errno set).
bool CreatePrivateFolder(const std::filesystem::path& folder);

}  // namespace platform
