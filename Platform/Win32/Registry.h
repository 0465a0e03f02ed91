// Stands in for the Windows registry calls (RegCreateKeyExW ... RegEnumValueW) over the SQLite
// hives of RegistryHive: HKEY_CURRENT_USER in <state root>/registry/HKCU.db and
// HKEY_LOCAL_MACHINE in <state root>/registry/HKLM.db (see PrivateFolders.h for the state root and
// TAMBER_ROOT), and HKEY_CLASSES_ROOT over both: it is written in the user's Software\Classes and
// read there first, then in the machine's (a key opened below it belongs to the hive it was found
// in; enumerating HKEY_CLASSES_ROOT itself lists the user's part only). The machine hive is per
// user here: there is no administrator to share it. Key and
// value names ignore case; any value type is stored as given (REG_SZ, REG_DWORD, REG_BINARY ...).
// Results are Windows error numbers (LONG): ERROR_FILE_NOT_FOUND for a missing key or value,
// ERROR_MORE_DATA when a buffer is too small (the size needed is then returned),
// ERROR_KEY_DELETED for a handle whose key another handle deleted, ERROR_INVALID_HANDLE for a bad
// handle. Access masks, security, classes, volatile keys and notifications are accepted and not
// modelled. Thread-safe; several processes may use a hive at once.
#pragma once

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinTypes.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// With |data| null only the type and size are returned. With a buffer smaller than the value,
// ERROR_MORE_DATA and |*dataSize| = the size needed; nothing is copied.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// A key with subkeys is refused (ERROR_ACCESS_DENIED), as on Windows.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the key and everything below it.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LONG RegCloseKey(HKEY key);
// Subkeys / values by index in name order; ERROR_NO_MORE_ITEMS past the end. Name sizes are in
// characters (with the terminator on entry, without it on return).
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPWSTR keyClass, LPDWORD classSize, FILETIME* lastWriteTime);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegFlushKey(HKEY key);
