/*
 * Turns the bytes of a pipe request into text, cuts that text into its parts, and decides which
 * folder and file names a re-archive request may act on. The listening thread appends message
 * after message to one string, which the caller owns; the joined text is split later, on the
 * window's side. For a re-archive request the argument is split first, then its folder is checked,
 * and then each listed file gets its path. No state is kept between calls.
 */
#include "TamberAddIn/RequestText.h"

#include <filesystem>
#include <system_error>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"

BOOL AppendRequestMessage(std::u16string& strRequest, const char* bytes, size_t count) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    // The casts to unsigned char stop sign extension: bytes E4 00 give 0x00E4, while a signed E4
    // would also fill the high byte.
    const char16_t ch = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (ch == 0) break;
    strRequest.push_back(ch);
  }
  // The limit applies to the whole joined request, not to this message, and is tested after
  // appending, so on FALSE the string already holds the excess.
  return strRequest.size() <= kMaxRequestChars;
}

OUTLOOK_REQUEST SplitRequest(const CString& strRequest) {
  OUTLOOK_REQUEST request;
  const int nBlank = strRequest.Find(u' ');
  if (nBlank < 0) {
    request.strArgument = strRequest;
    return request;
  }
  request.strVerb = strRequest.Left(nBlank);
  request.strArgument = strRequest.Mid(nBlank + 1);
  return request;
}

BOOL SplitReArchiveArgument(const CString& strArgument, REARCHIVE_REQUEST& request) {
  const int nFirst = strArgument.Find(u"::");
  if (nFirst < 0) return FALSE;
  // Starting past the first "::" keeps the two from overlapping. In "C:\T::Store::Inbox" they are
  // at 4 and 11, so the store name is the 11 - 4 - 2 = 5 characters from 6. A further "::" stays
  // in the folder name.
  const int nSecond = strArgument.Find(u"::", nFirst + 2);
  if (nSecond < 0) return FALSE;
  request.strMsgsFolder = strArgument.Left(nFirst);
  request.strStoreName = strArgument.Mid(nFirst + 2, nSecond - nFirst - 2);
  request.strFolderName = strArgument.Mid(nSecond + 2);
  return TRUE;
}

BOOL IsRetrieverFolder(const CString& strFolder) {
  // With "\*" appended the path must still fit the 260-character limit.
  if (strFolder.IsEmpty() || strFolder.GetLength() + 2 >= MAX_PATH) return FALSE;
  const CString strTemp = CUtility::GetTempFolder();
  if (strTemp.IsEmpty()) return FALSE;
  const std::filesystem::path folder = platform::ToFsPath(strFolder.GetString());
  const std::filesystem::path temp = platform::ToFsPath(strTemp.GetString()).lexically_normal();
  if (!folder.is_absolute()) return FALSE;
  // Tested on the path as given, because normalising would fold ".." away unseen.
  for (const auto& part : folder.relative_path()) {
    if (part == "." || part == "..") return FALSE;
  }
  const std::string name = folder.filename().string();
  const std::string prefix = platform::Utf16ToUtf8(kRetrieverPrefix);
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return FALSE;
  if (folder.parent_path().lexically_normal() != temp.parent_path() &&
      folder.parent_path().lexically_normal() != temp)
    return FALSE;
  std::error_code error;
  // symlink_status describes a link itself, not its target, so a link to a folder is refused here,
  // as is a missing folder.
  const auto status = std::filesystem::symlink_status(folder, error);
  return !error && status.type() == std::filesystem::file_type::directory;
}

CString EntryPathInFolder(const CString& strFolder, const CString& strName) {
  // The path layer takes both '\\' and '/' as separators: a name holding one would reach
  // another folder once joined, and "." or ".." name no file of the folder at all.
  if (strName.IsEmpty() || strName == u"." || strName == u".." || strName.Find(u'\\') >= 0 ||
      strName.Find(u'/') >= 0)
    return CString();
  return strFolder + u"\\" + strName;
}
