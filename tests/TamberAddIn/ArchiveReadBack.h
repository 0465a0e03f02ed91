// What a test reads back from an archive and from the originals after a run: the rows of every
// numbered database, the index hits of a query, and the add-in's named text properties (the
// stamps TamberPropGuid and TamberPropInfo) of a MAPI object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Mapi/MapiInterfaces.h"

namespace tamber::test {

struct ArchivedRow {
  int file = 0;  // number of the database file
  LONGLONG id = 0;
  std::u16string subject;
  int flags = 0;
  std::string data;  // the stored container, when asked for
};

// The numbered database files of the archive folder ("Data/1", "Data/2", ...).
std::vector<std::filesystem::path> ArchiveDatabases(const std::filesystem::path& archive);
// Every row of every numbered database, with the containers when |withData|.
std::vector<ArchivedRow> ReadArchiveRows(const std::filesystem::path& archive,
                                         bool withData = false);
// The number of key rows in the archive's "Data/conf"; -1 when it is missing or unreadable.
int KeyRowCount(const std::filesystem::path& archive);
// DB.ROW texts of the index hits for |query|.
std::vector<std::u16string> IndexHits(const std::filesystem::path& archive, const char16_t* query);
// The text of the named property |name| of the add-in's property set; empty when absent.
std::u16string NamedText(IMAPIProp* object, const char16_t* name);

}  // namespace tamber::test
