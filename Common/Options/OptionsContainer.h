// The user-options container "usroptions.vqx": a ZIP archive with one entry "usroptions" that
// holds the "UserOptions" document, encrypted (WinZip AES-256) under the container password of
// CProductSecrets. The plain document passes through a "BWZ" temporary file in the user's private
// temporary folder (0700; the file 0600), which is removed on every path.
//
// Writing is atomic: the engine commits the new archive into a temporary file beside the target
// and renames it over the target, and nothing is committed unless the entry was added, so a
// failure leaves the previous container as it was.
#pragma once

#include "Common/Xml/CXMLDocument.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/WinTypes.h"

class COptionsContainer {
 public:
  // Writes |xml| as the container at |path|; failures are logged through |log|. TRUE when the
  // container was written.
  static BOOL Write(CXMLDocument& xml, const char16_t* path, LOGGER::CBWFuncLog& log);
  // Loads entry 0 of the container at |path| (whatever its name) into |xml|. FALSE when the
  // container is missing, cannot be opened with the password or holds no well-formed document.
  static BOOL Read(const char16_t* path, CXMLDocument& xml, LOGGER::CBWFuncLog& log);
};
