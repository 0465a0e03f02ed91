// The option files the converter reads and writes: the version-1 options (read only, for the
// version-1 archive folder) and the current options (usroptions.vqx then cusoptions.xml; after a
// successful conversion cusoptions.xml is written back with the new archive folder and the
// registry value "Location" set). Paths live under the user's application-data folder.
#pragma once

#include "Common/Options/COptions.h"
#include "Platform/Win32/CString.h"

class CConverterOptions {
 public:
  // "<appdata>\Brindlewick\TamberArchive_Outlook\Data": the version-1 option files.
  static CString Archive1DataFolder();
  // "<appdata>\Brindlewick\Tamber Archive for Outlook 2\Data": the current option files.
  static CString CurrentDataFolder();
  // "<appdata>\Brindlewick\Tamber Archive for Outlook 2\Logs".
  static CString LogsFolder();
  // The user name in the NameSamCompatible form ("DOMAIN\user"); empty when it cannot be had.
  static CString GetSamCompatibleUserName();
  // The version-1 archive folder: the version-1 archive location (its defaults when the files
  // are missing) + "\" + the user name.
  static CString LoadArchive1Location(const CString& strUserName);
  // Creates the current data folder and loads |options| from usroptions.vqx, then from
  // cusoptions.xml (missing files leave the defaults). Returns the path of cusoptions.xml.
  static CString LoadCurrentOptions(COptions& options);
  // Sets the archive location and writes cusoptions.xml (and the registry value "Location").
  static BOOL SaveNewArchiveLocation(COptions& options, const CString& strCustomOptionsPath,
                                     const CString& strLocation);
};
