// One hive of the registry stand-in: a SQLite file holding a tree of keys, each with named typed
// values. Names are kept as given and compared through an upper-cased fold, so lookups ignore
// case as Windows does. The file uses WAL and a busy timeout, and every change that spans more
// than one statement runs in one immediate transaction, so several processes may read and write
// the same hive at once. Key ids are never reused, so a handle to a deleted key stays dead.
// Thread-safe: calls on one hive are serialised.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Win32/WinTypes.h"

namespace platform {

class RegistryHive {
 public:
  using KeyId = std::int64_t;
  static constexpr KeyId kRootKey = 1;

  struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
  };

  // The hive of |file|, shared by every open key of this process; the file (0600) and its folder
  // (0700) are made when missing. Null with the Windows error in |error| on failure.
  static std::shared_ptr<RegistryHive> Open(const std::filesystem::path& file, DWORD& error);

 private:
  struct PrivateTag {};

 public:
  RegistryHive(PrivateTag, sqlite3* db) : m_db(db), m_owner(::getpid()) {}
  ~RegistryHive();
  RegistryHive(const RegistryHive&) = delete;
  RegistryHive& operator=(const RegistryHive&) = delete;

  // ERROR_SUCCESS, ERROR_KEY_DELETED, or the error of a hive that could not be read. Every read
  // below reports such an error rather than "not found" or the end of a list.
  DWORD CheckKey(KeyId key);
  // Opens or creates the key at |path| ('\'-separated) below |parent|. ERROR_SUCCESS or an error.
  DWORD CreateKey(KeyId parent, std::u16string_view path, KeyId& key, bool& created);
  // Opens the key at |path| below |parent|: ERROR_FILE_NOT_FOUND when a part is missing.
  DWORD OpenKey(KeyId parent, std::u16string_view path, KeyId& key);
  // ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED when it has subkeys (unless |recursive|).
  DWORD DeleteKey(KeyId parent, std::u16string_view path, bool recursive);

  // ERROR_FILE_NOT_FOUND when the key has no such value.
  DWORD GetValue(KeyId key, std::u16string_view name, Value& value);
  DWORD SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
  DWORD DeleteValue(KeyId key, std::u16string_view name);

  // The |index|th subkey name / value in name order; ERROR_NO_MORE_ITEMS past the end.
  DWORD EnumKey(KeyId key, DWORD index, std::u16string& name);
  DWORD EnumValue(KeyId key, DWORD index, Value& value);

 private:
  bool Exec(const char* sql);
  // CheckKey with m_dbMutex held.
  DWORD FindKey(KeyId key);
  // The child of |parent| named |name| (any case), or ERROR_FILE_NOT_FOUND; m_dbMutex held.
  DWORD FindChild(KeyId parent, std::u16string_view name, KeyId& child);
  DWORD FindPath(KeyId parent, std::u16string_view path, KeyId& key);
  DWORD DeleteTree(KeyId key);

  std::mutex m_dbMutex;  // serialises every use of m_db
  sqlite3* m_db;
  // The process that opened m_db. A connection must not be used or closed across fork(): a child
  // opens its own and leaves the inherited one alone (closing it could checkpoint or remove the
  // parent's write-ahead log).
  const pid_t m_owner;
};

// The fold under which a key or value name is compared.
std::string RegistryFold(std::u16string_view name);

}  // namespace platform
