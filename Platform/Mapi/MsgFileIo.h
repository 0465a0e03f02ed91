// Whole message files on disk for the folder-based store: reading one (its content and its own
// named-property map) and writing one so that it replaces the old file in a single rename; a
// reader sees the old file or the new one, never a part. The files are Outlook message files
// (class CLSID_MailMessage), written by the message-file layout of MsgFileFormat.h, with mode
// 0600 (WholeFile.h). The file layer's cause of a failure is left in LastFileError.
#pragma once

#include <filesystem>
#include <span>

#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/NamedPropertyMap.h"

namespace platform::mapi {

enum class FileLinks { Follow, Refuse };

// STG_E_FILENOTFOUND for a missing file, STG_E_READFAULT for one that cannot be read (no access,
// not a regular file, a refused link), MAPI_E_CORRUPT_DATA (or the storage's error) for a file
// that is not a readable message file. Never blocks on a FIFO.
HRESULT ReadMessageFile(const std::filesystem::path& file, MessageData& data,
                        NamedPropertyMap& names, FileLinks links = FileLinks::Follow);
// The same for the bytes of a message file already read.
HRESULT ReadMessageBytes(std::vector<std::uint8_t> bytes, MessageData& data,
                         NamedPropertyMap& names);
// Writes a new file beside `file` (a hidden name in the same folder), syncs it (unless
// `syncFile` is false: SyncWrittenFiles then does it later) and renames it over `file`.
// STG_E_MEDIUMFULL, STG_E_ACCESSDENIED or STG_E_WRITEFAULT on failure.
HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names, bool syncFile = true);
// The same, written from `data` as `how` says (MsgFileFormat.h): with lent values the file's tree
// reads them where they are instead of copies.
HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names, const MessageWriting& how,
                         bool syncFile = true);
// The same, letting go of `data` (left empty) as soon as the file's tree is built from it.
HRESULT WriteMessageFile(const std::filesystem::path& file, MessageData&& data,
                         const NamedPropertyMap& names, bool syncFile = true);

// The storage error for a cause from the file layer: STG_E_FILENOTFOUND, STG_E_MEDIUMFULL (full
// disk, quota, file size limit), STG_E_ACCESSDENIED (permissions, read-only file system),
// STG_E_FILEALREADYEXISTS, otherwise `otherwise`.
HRESULT StorageErrorOf(std::error_code cause, HRESULT otherwise);

}  // namespace platform::mapi
