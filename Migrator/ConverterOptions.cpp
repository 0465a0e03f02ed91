// Option files of both product versions as the converter uses them.
#include "Migrator/ConverterOptions.h"

#include <vector>

#include "Common/Options/CArchive1Options.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/UserNames.h"

namespace {

// Builds the per-user data and log paths and moves archive settings between the option files there
// and the converter. The version-1 side only loads, into a temporary options object, while the
// current side fills the caller's object and returns the path for a later SaveNewArchiveLocation.
// No state is kept between calls.
CString AppDataFolder() { return CUtility::GetSpecialFolderPath(CSIDL_APPDATA); }

}  // namespace

CString CConverterOptions::Archive1DataFolder() {
  return AppDataFolder() + u"\\Brindlewick\\TamberArchive_Outlook\\Data";
}

CString CConverterOptions::CurrentDataFolder() {
  return AppDataFolder() + u"\\Brindlewick\\Tamber Archive for Outlook 2\\Data";
}

CString CConverterOptions::LogsFolder() {
  return AppDataFolder() + u"\\Brindlewick\\Tamber Archive for Outlook 2\\Logs";
}

// The first call, without a buffer, only asks for the length. For an 8-character name it reports 9
// with the terminator, so the zero-filled buffer gets 10 elements.
CString CConverterOptions::GetSamCompatibleUserName() {
  ULONG ulSize = 0;
  GetUserNameExW(NameSamCompatible, nullptr, &ulSize);
  if (ulSize == 0) return CString();
  std::vector<char16_t> buffer(ulSize + 1, u'\0');
  ULONG ulCapacity = ulSize + 1;
  if (!GetUserNameExW(NameSamCompatible, buffer.data(), &ulCapacity)) return CString();
  return CString(buffer.data());
}

// An empty user name yields a path ending in a backslash.
CString CConverterOptions::LoadArchive1Location(const CString& strUserName) {
  CArchive1Options options;
  const CString folder = Archive1DataFolder();
  options.LoadUserOptions(folder + u"\\usroptions.vqx");
  options.LoadCustomOptions(folder + u"\\cusoptions.xml");
  return options.GetArchiveLocation() + u"\\" + strUserName;
}

CString CConverterOptions::LoadCurrentOptions(COptions& options) {
  const CString folder = CurrentDataFolder();
  CUtility::CreateDir(folder);
  const CString customPath = folder + u"\\cusoptions.xml";
  options.LoadUserOptions(folder + u"\\usroptions.vqx");
  options.LoadCustomOptions(customPath);
  return customPath;
}

BOOL CConverterOptions::SaveNewArchiveLocation(COptions& options,
                                               const CString& strCustomOptionsPath,
                                               const CString& strLocation) {
  // The location changes in memory first, so the options object keeps it even when the save
  // returns FALSE.
  options.SetArchiveLocation(strLocation);
  return options.SaveCustomOptions(strCustomOptionsPath);
}
