// CMRegistryData: the version-1 registry keys of the desktop search program.
#include "Common/TDGlobalData/CMRegistryData.h"

#include <vector>

#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"

namespace {

// These three defaults are applied together by SetDefaults, never one at a time.
constexpr LONG kDefaultPriority = -1;
constexpr DWORD kDefaultRunNumber = 0;
constexpr LONG kDefaultWindowPosition = 1;

// A key opened for the scope of one step.
class OpenKey {
 public:
  // A failed open leaves a null handle, which callers test through the bool conversion and the
  // destructor skips. Copying is deleted because two owners would close the same key twice.
  OpenKey(HKEY root, const char16_t* path, REGSAM access) {
    if (RegOpenKeyExW(root, path, 0, access, &m_key) != ERROR_SUCCESS) m_key = nullptr;
  }
  ~OpenKey() {
    if (m_key) RegCloseKey(m_key);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY Get() const { return m_key; }
  explicit operator bool() const { return m_key != nullptr; }

 private:
  HKEY m_key = nullptr;
};

// Queries twice, first for type and size, then for the data. The output is assigned only on
// success, so a missing or non-text value leaves it unchanged.
bool ReadText(HKEY key, const char16_t* name, CString& out) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  // The size is in bytes. "abc" stored with its terminator is 8 bytes, giving 4 + 1 elements; the
  // extra zero ends text that was stored without a terminator.
  std::vector<char16_t> buffer(size / sizeof(char16_t) + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  out = buffer.data();  // cut at the first terminator
  return true;
}

// Accepts only a DWORD of exactly four bytes and leaves the output alone otherwise. The cast
// restores negative numbers: a stored 4294967295 read into a LONG becomes -1.
template <typename T>
bool ReadNumber(HKEY key, const char16_t* name, T& out) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

void WriteText(HKEY key, const char16_t* name, const CString& text) {
  // The registry wants bytes including the terminator: a text of 6 characters is written as (6 +
  // 1) * 2 = 14 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                 static_cast<DWORD>((text.GetLength() + 1) * sizeof(char16_t)));
}

void WriteNumber(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

// A null module handle means the running program's own executable. The folder is what precedes the
// last separator of either kind: in C:\App\run.exe that is at index 6, leaving C:\App. With no
// separator both searches give -1 and the folder is empty.
void CMRegistryData::UseOwnModule() {
  char16_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  m_strModuleFile = CString(path, static_cast<int>(length));
  const int slash = std::max(m_strModuleFile.ReverseFind(u'\\'), m_strModuleFile.ReverseFind(u'/'));
  m_strModulePath = slash >= 0 ? m_strModuleFile.Left(slash) : CString();
}

void CMRegistryData::FirstTimeInit() { UseOwnModule(); }

// The paths must be settled first, because ReadUserValues may write them to the user key along
// with the defaults.
BOOL CMRegistryData::Load() {
  ReadAppPaths();
  ReadUserValues();
  return TRUE;
}

CString CMRegistryData::ReadInstallPath() const {
  OpenKey key(HKEY_LOCAL_MACHINE, m_keys.install, KEY_READ);
  CString path;
  if (!key || !ReadText(key.Get(), u"Path", path)) return CString();
  return path;
}

void CMRegistryData::ReadAppPaths() {
  OpenKey key(HKEY_LOCAL_MACHINE, m_keys.install, KEY_READ);
  CString path;
  CString file;
  // Folder and file are taken as a pair. They are read into locals so that, when either is
  // missing, both members come from the running module instead of a mix of two sources.
  if (key && ReadText(key.Get(), u"Path", path) && ReadText(key.Get(), u"", file)) {
    m_strModulePath = path;
    m_strModuleFile = file;
    return;
  }
  UseOwnModule();
}

void CMRegistryData::SetDefaults() {
  m_lPriority = kDefaultPriority;
  m_dwRunNumber = kDefaultRunNumber;
  m_lWindowPosition = kDefaultWindowPosition;
}

void CMRegistryData::ReadUserValues() {
  // Write access is needed even for loading, since ReadValues repairs an incomplete key by writing
  // defaults into it.
  if (OpenKey key(HKEY_CURRENT_USER, m_keys.user, KEY_ALL_ACCESS); key) {
    ReadValues(key.Get(), false);
    return;
  }
  HKEY created = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, m_keys.user, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                      nullptr) != ERROR_SUCCESS) {
    // Without a key the object still gets usable numbers in memory; they are just not stored.
    SetDefaults();
    return;
  }
  SetDefaults();
  WriteValues(created);
  RegCloseKey(created);
}

// One missing or mistyped number resets all three: with Priority 5 stored and RunNumber absent,
// the members and the key end up as -1, 0 and 1. Each number is read into its own result first, so
// no read is skipped.
void CMRegistryData::ReadValues(HKEY key, bool bRereading) {
  const bool priority = ReadNumber(key, u"Priority", m_lPriority);
  const bool runNumber = ReadNumber(key, u"RunNumber", m_dwRunNumber);
  const bool position = ReadNumber(key, u"WindowPosition", m_lWindowPosition);
  if ((priority && runNumber && position) || bRereading) return;
  SetDefaults();
  WriteValues(key);
  // Reads back what was just written. The true flag stops the recursion after this one pass, even
  // when the writes failed and the values are still missing.
  ReadValues(key, true);
}

void CMRegistryData::WriteValues(HKEY key) {
  WriteText(key, u"Module Path", m_strModulePath);
  WriteText(key, u"Module EXE Path", m_strModuleFile);
  // A negative LONG is stored as its unsigned bit pattern, -1 as 4294967295, which ReadNumber
  // turns back.
  WriteNumber(key, u"Priority", static_cast<DWORD>(m_lPriority));
  WriteNumber(key, u"RunNumber", m_dwRunNumber);
  WriteNumber(key, u"WindowPosition", static_cast<DWORD>(m_lWindowPosition));
}

void CMRegistryData::Save() {
  // Opens the key but does not create it; that happens in ReadUserValues. Without the key nothing
  // is saved and the caller is not told.
  if (OpenKey key(HKEY_CURRENT_USER, m_keys.user, KEY_ALL_ACCESS); key) WriteValues(key.Get());
}

void CMRegistryData::SaveWindowPlacement(const WINDOWPLACEMENT* pPlacement) {
  if (pPlacement == nullptr) return;
  if (OpenKey key(HKEY_CURRENT_USER, m_keys.user, KEY_ALL_ACCESS); key) {
    // The structure is stored as raw bytes under a name that LoadWindowPlacement repeats. The two
    // literals must stay identical, and changing both would abandon placements already stored.
    RegSetValueExW(key.Get(), u"Postion", 0, REG_BINARY, reinterpret_cast<const BYTE*>(pPlacement),
                   kPlacementSize);
  }
}

BOOL CMRegistryData::LoadWindowPlacement(WINDOWPLACEMENT* pPlacement) {
  if (pPlacement == nullptr) return FALSE;
  OpenKey key(HKEY_CURRENT_USER, m_keys.user, KEY_ALL_ACCESS);
  if (!key) return FALSE;
  // Read into a local so that a failed read or a value of another size leaves the caller's
  // structure untouched.
  WINDOWPLACEMENT read{};
  DWORD type = 0;
  // Goes in as the room available and comes back as the stored length. A longer value fails the
  // query and a shorter one fails the size test, so only a complete structure is accepted.
  DWORD size = kPlacementSize;
  if (RegQueryValueExW(key.Get(), u"Postion", nullptr, &type, reinterpret_cast<LPBYTE>(&read),
                       &size) != ERROR_SUCCESS ||
      size != kPlacementSize) {
    return FALSE;
  }
  *pPlacement = read;
  return TRUE;
}
