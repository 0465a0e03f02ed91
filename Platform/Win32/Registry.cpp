/*
 * Answers the registry calls by turning each handle into a hive and a key id, then passing the
 * work to that hive. Resolve is the common path: predefined keys open their hive file at the time
 * of the call, and other handles are looked up in one process-wide table. Creating or opening a
 * key adds a table entry, which stays until RegCloseKey removes it. The table's lock covers only
 * the lookup; hive calls run outside it on a shared reference. Results reach the caller's buffers
 * through CopyName and CopyData, which also report the size needed.
 */
#include "Platform/Win32/Registry.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/RegistryHive.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace {

using platform::RegistryHive;

// A key id has meaning only within its own hive, so the two travel together. The shared pointer
// keeps the hive alive while a table entry or a running call holds a copy.
struct OpenKey {
  std::shared_ptr<RegistryHive> hive;
  RegistryHive::KeyId id = 0;
};

// The keys opened by this process. Handles are (serial << 4) | 0xA from a high base, so they never
// equal a predefined key or each other.
class KeyTable {
 public:
  static KeyTable& Instance() {
    static KeyTable table;
    return table;
  }

  HKEY Insert(OpenKey key) {
    std::lock_guard lock(m_keysMutex);
    // The first serial gives (1 << 4) | 0xA = 0x1A, so the handle is 0x1000000001A, and the next
    // is 0x1000000002A. Serials are not reused, so a closed handle does not come to mean a later
    // key. The shift by 40 needs 64-bit pointers.
    HKEY handle = reinterpret_cast<HKEY>((std::uintptr_t{1} << 40) + ((++m_serial << 4) | 0xA));
    m_keys.emplace(handle, std::move(key));
    return handle;
  }

  // Returns a copy, so a RegCloseKey on another thread cannot take the hive away from a call
  // already using it.
  std::optional<OpenKey> Find(HKEY handle) {
    std::lock_guard lock(m_keysMutex);
    auto it = m_keys.find(handle);
    if (it == m_keys.end()) return std::nullopt;
    return it->second;
  }

  bool Erase(HKEY handle) {
    // Must stay declared before the lock: locals are destroyed in reverse order, so the mutex is
    // released first and |gone| lets go of the hive afterwards.
    OpenKey gone;  // the hive may close here: outside the lock
    std::lock_guard lock(m_keysMutex);
    auto it = m_keys.find(handle);
    if (it == m_keys.end()) return false;
    gone = std::move(it->second);
    m_keys.erase(it);
    return true;
  }

 private:
  std::mutex m_keysMutex;  // guards m_keys and m_serial
  std::unordered_map<HKEY, OpenKey> m_keys;
  std::uintptr_t m_serial = 0;
};

// The open key of |handle|: a predefined root (its hive file found from the state root now, as
// tests move it) or a key from the table.
LONG Resolve(HKEY handle, OpenKey& key);

// The key "Software\Classes" of a hive: the user's part of HKEY_CLASSES_ROOT in HKCU, the
// machine's in HKLM.
LONG ResolveClasses(HKEY hiveRoot, OpenKey& key) {
  // Resolve and this function call each other. The recursion ends after one step because
  // |hiveRoot| is HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, which Resolve answers from a hive file.
  OpenKey root;
  if (LONG error = Resolve(hiveRoot, root); error != ERROR_SUCCESS) return error;
  bool created = false;
  RegistryHive::KeyId id = 0;
  // Creates the key if need be, so that a fresh hive works as well; even a read through
  // HKEY_CLASSES_ROOT can therefore add Software\Classes. |key| is assigned only on success.
  if (DWORD error = root.hive->CreateKey(root.id, u"Software\\Classes", id, created);
      error != ERROR_SUCCESS)
    return static_cast<LONG>(error);
  key = OpenKey{root.hive, id};
  return ERROR_SUCCESS;
}

LONG Resolve(HKEY handle, OpenKey& key) {
  // HKEY_CLASSES_ROOT writes go to the user's classes; reads look there first (RegOpenKeyExW
  // falls back to the machine's classes).
  if (handle == HKEY_CLASSES_ROOT) return ResolveClasses(HKEY_CURRENT_USER, key);
  const char* file = handle == HKEY_CURRENT_USER    ? "HKCU.db"
                     : handle == HKEY_LOCAL_MACHINE ? "HKLM.db"
                                                    : nullptr;
  if (file) {
    DWORD error = ERROR_SUCCESS;
    // A null hive means the open failed, and |error| then holds the reason.
    key.hive = RegistryHive::Open(platform::StateRoot() / "registry" / file, error);
    key.id = RegistryHive::kRootKey;
    return key.hive ? ERROR_SUCCESS : static_cast<LONG>(error);
  }
  auto found = KeyTable::Instance().Find(handle);
  if (!found) return ERROR_INVALID_HANDLE;
  key = *found;
  // The table entry outlives its key when another handle deletes it, so the hive is asked on every
  // use whether the id still exists.
  return static_cast<LONG>(key.hive->CheckKey(key.id));
}

// Null becomes an empty view, so a null value name, which means a key's default value, reaches the
// hive as the empty name. The view borrows the caller's text and must not be kept after the call.
std::u16string_view View(LPCWSTR text) {
  return text ? std::u16string_view(text, platform::StrLen16(text)) : std::u16string_view();
}

// Copies a name with its terminator into |buffer| of |*size| characters.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  // The terminator counts on entry but not on return: "Run" needs |*size| of at least 4 and leaves
  // 3. If the buffer is too small, |*size| becomes 4 and nothing is copied.
  if (*size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Hands out value data, checking the caller's buffer against the stored length.
LONG CopyData(const std::vector<BYTE>& stored, LPBYTE data, LPDWORD dataSize) {
  // Sizes here are in bytes. A buffer without a size is refused, a size without a buffer is a
  // query for the length, and with neither there is nothing to hand out. With 8 bytes stored and
  // room for 4, |*dataSize| becomes 8 and the buffer stays untouched.
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (!dataSize) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(stored.size());
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::copy(stored.begin(), stored.end(), data);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey key;
  if (LONG error = Resolve(parent, key); error != ERROR_SUCCESS) return error;
  bool created = false;
  RegistryHive::KeyId id = 0;
  if (DWORD error = key.hive->CreateKey(key.id, View(subKey), id, created);
      error != ERROR_SUCCESS) {
    return static_cast<LONG>(error);
  }
  // The caller may pass null when it does not care whether the key is new.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = KeyTable::Instance().Insert(OpenKey{key.hive, id});
  return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY parent, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey key;
  if (LONG error = Resolve(parent, key); error != ERROR_SUCCESS) return error;
  RegistryHive::KeyId id = 0;
  DWORD error = key.hive->OpenKey(key.id, View(subKey), id);
  // Only a key missing from the user's classes leads to the machine's; other errors are returned
  // as they are. ResolveClasses then replaces |key|, so the new handle belongs to the machine's
  // hive and later writes through it go there. If that step fails, the first ERROR_FILE_NOT_FOUND
  // stands.
  if (error == ERROR_FILE_NOT_FOUND && parent == HKEY_CLASSES_ROOT) {
    if (ResolveClasses(HKEY_LOCAL_MACHINE, key) == ERROR_SUCCESS)
      error = key.hive->OpenKey(key.id, View(subKey), id);
  }
  if (error != ERROR_SUCCESS) return static_cast<LONG>(error);
  *result = KeyTable::Instance().Insert(OpenKey{key.hive, id});
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY handle, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  RegistryHive::Value value;
  if (DWORD error = key.hive->GetValue(key.id, View(valueName), value); error != ERROR_SUCCESS)
    return static_cast<LONG>(error);
  // Set before the data is copied, so the caller learns the type even when the answer is
  // ERROR_MORE_DATA.
  if (type) *type = value.type;
  return CopyData(value.data, data, dataSize);
}

LONG RegSetValueExW(HKEY handle, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataSize) {
  // Null data is accepted with size 0, which stores an empty value.
  if (!data && dataSize > 0) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  return static_cast<LONG>(key.hive->SetValue(key.id, View(valueName), type, data, dataSize));
}

LONG RegDeleteValueW(HKEY handle, LPCWSTR valueName) {
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  return static_cast<LONG>(key.hive->DeleteValue(key.id, View(valueName)));
}

LONG RegDeleteKeyW(HKEY handle, LPCWSTR subKey) {
  // A subkey must be named, so the key that |handle| itself stands for cannot be deleted through
  // this call.
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  return static_cast<LONG>(key.hive->DeleteKey(key.id, View(subKey), false));
}

LONG RegDeleteTreeW(HKEY handle, LPCWSTR subKey) {
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  return static_cast<LONG>(key.hive->DeleteKey(key.id, View(subKey), true));
}

LONG RegCloseKey(HKEY handle) {
  // Predefined keys are not in the table, so closing one succeeds without effect and it stays
  // usable. A table handle closed twice gets ERROR_INVALID_HANDLE the second time.
  if (handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE || handle == HKEY_CLASSES_ROOT)
    return ERROR_SUCCESS;
  return KeyTable::Instance().Erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegEnumKeyExW(HKEY handle, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR,
                   LPDWORD classSize, FILETIME* lastWriteTime) {
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  std::u16string found;
  if (DWORD error = key.hive->EnumKey(key.id, index, found); error != ERROR_SUCCESS)
    return static_cast<LONG>(error);
  // No class or write time is modelled, so both are reported as zero, even when the name then
  // turns out not to fit.
  if (classSize) *classSize = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return CopyName(found, name, nameSize);
}

LONG RegEnumValueW(HKEY handle, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  OpenKey key;
  if (LONG error = Resolve(handle, key); error != ERROR_SUCCESS) return error;
  RegistryHive::Value found;
  if (DWORD error = key.hive->EnumValue(key.id, index, found); error != ERROR_SUCCESS)
    return static_cast<LONG>(error);
  // The name comes first: if it does not fit, type and data size are left unset. If only the data
  // does not fit, |*nameSize| has already become the bare length, so a retry must reset it: "Path"
  // leaves 4, but needs 5 on entry.
  if (LONG error = CopyName(found.name, name, nameSize); error != ERROR_SUCCESS) return error;
  if (type) *type = found.type;
  return CopyData(found.data, data, dataSize);
}

// Only checks the handle, since this layer holds no writes back: each set or delete goes to the
// hive within its own call.
LONG RegFlushKey(HKEY handle) {
  OpenKey key;
  return Resolve(handle, key);
}
