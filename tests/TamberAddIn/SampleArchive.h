// A small archive as the add-in leaves it in its folder, for the tests that move archives: a
// full-text index, two numbered databases with a secured message each, the configuration database
// with a key row, GUID.dat, a leftover journal of database 2, and files that are no part of it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/Common/SQL/StorageTestSupport.h"

namespace addin::test {

inline constexpr char16_t kArchiveKey[] = u"archive key";
inline constexpr char16_t kEncryptedKeyText[] = u"ENCRYPTED-KEY-TEXT";

// Every regular file under |folder|, by its path relative to it, with its bytes.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles FilesUnder(const std::filesystem::path& folder);
// Success when both hold the same names with the same bytes; else the names that differ.
::testing::AssertionResult SameFiles(const FolderFiles& actual, const FolderFiles& expected);

// Builds the archive in |folder|; returns the files that belong to it (FilesUnder of them).
FolderFiles MakeSampleArchive(const std::filesystem::path& folder);
// The files of MakeSampleArchive that are no part of the archive and stay where they are.
inline const char* const kForeignFiles[] = {"Data/notes.txt", "Data/4"};

// Opens the archive at |folder| as the run and the search would: the secured message of each
// database with the key, the key row of conf, the index. Failures are gtest failures.
void ExpectArchiveWorks(const std::filesystem::path& folder);

// What a user may do to put an archive that a cut-off move left in two folders back in one: every
// file under |from| moved to its place under |into|, then |from| made a link to |into|.
void GatherIntoAndLink(const std::filesystem::path& from, const std::filesystem::path& into);

}  // namespace addin::test
