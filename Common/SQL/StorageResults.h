// The result codes of the storage layer and the archive flag bits stored in TBWMessages.Flags.
// These values are shared with every program that reads an archive: never renumber them.
#pragma once

inline constexpr int TAMBER_SUCCESS = 1;
inline constexpr int TAMBER_ERROR_WRITE_FILE = -6;
inline constexpr int TAMBER_ERROR_DB_FULL = -47;
inline constexpr int TAMBER_ERROR_DB_EXCEPTION = -48;
inline constexpr int TAMBER_ERROR_EXCEPTION = -49;
inline constexpr int TAMBER_ERROR_MODIFICATION_NUMBER = -50;
inline constexpr int TAMBER_ERROR_WRONG_PASSWORD = -51;
inline constexpr int TAMBER_ERROR_NO_DATA = -52;
inline constexpr int TAMBER_ERROR_NO_KEY = -53;

inline constexpr int TAMBER_FLAG_ZIPPED = 0x1;
inline constexpr int TAMBER_FLAG_SECURED = 0x10;
inline constexpr int TAMBER_FLAG_HAS_ATTACHMENTS = 0x100;
inline constexpr int TAMBER_FLAG_IMPORTANCE_LOW = 0x1000;
inline constexpr int TAMBER_FLAG_IMPORTANCE_NORMAL = 0x10000;
inline constexpr int TAMBER_FLAG_IMPORTANCE_HIGH = 0x100000;

// The version texts of TBWVersioning.
inline constexpr const char16_t* TAMBER_DB_VERSION_CURRENT = u"2.50";
inline constexpr const char16_t* TAMBER_DB_VERSION_200 = u"2.00";
inline constexpr const char16_t* TAMBER_DB_VERSION_1 = u"1.00";

// SQLITE_FULL counts as "file full" (-47) only while the volume has at least this much free;
// below it the disk itself is full and rolling over to a new file would not help (-48).
inline constexpr unsigned long long TAMBER_MIN_FREE_SPACE_FOR_DB_FULL = 100ULL * 1024 * 1024;
