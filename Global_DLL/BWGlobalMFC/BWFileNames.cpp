// Free names, temporary files and folders, GUID texts and listings.
#include "Global_DLL/BWGlobalMFC/BWFileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Global_DLL/BWGlobalMFC/CBWGlobalFunc.h"
#include "Platform/AFX/CFileFind.h"
#include "Platform/Com/Guid.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FindFile.h"
#include "Platform/Win32/KnownFolders.h"

namespace BWGlobalMFC {

namespace {

// The search matches files and folders alike, so a folder with the wanted name also counts as
// taken. A search that fails for another reason counts as "does not exist". The handle is closed
// at once, since the answer alone is needed.
bool Exists(const CString& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

CString TempFolderOr(const CString& folder) {
  if (!folder.IsEmpty()) return folder;
  char16_t buffer[MAX_PATH] = {};
  return GetTempPathW(MAX_PATH, buffer) > 0 ? CString(buffer) : CString();
}

// Tries random "KLVxxxx" names in |folder| until |make| succeeds or reports another error than
// "exists"; the made path, or empty.
template <typename Make>
CString MakeUniqueName(const CString& folder, const CString& suffix, Make make) {
  // An empty folder arrives here when no temporary path could be had. JoinPath would then return
  // the bare name, and the entry would land in the process's current folder.
  if (folder.IsEmpty()) return CString();
  std::random_device seed;
  std::mt19937 numbers(seed());
  // The names have 16 random bits (0xAB gives "KLV00AB"), so clashes are possible and are met with
  // another number. The limit keeps a crowded folder from holding the caller forever.
  for (int tries = 0; tries < 1000; ++tries) {
    CString name;
    name.Format(u"KLV%04X%s", static_cast<unsigned>(numbers() & 0xFFFF), suffix);
    CString path = JoinPath(folder, name);
    if (make(platform::ToFsPath(path.str()))) return path;
    // |make| must leave errno as its failed system call set it. Only EEXIST is worth another name;
    // a missing folder or a denied access would fail the same way for the next one.
    if (errno != EEXIST) return CString();
  }
  return CString();
}

}  // namespace

// A taken "/d/x.txt" is tried as "/d/x(1).txt", then "/d/x(2).txt". Each candidate is built from
// the original base, so the numbers do not pile up. The extension begins at the last dot:
// "a.tar.gz" becomes "a.tar(1).gz".
CString BW_FindFileAndRenameIfExist(CString path) {
  if (!Exists(path)) return path;
  int dot = ExtensionDot(path);
  CString base = dot >= 0 ? path.Left(dot) : path;
  CString extension = dot >= 0 ? path.Mid(dot) : CString();
  for (int n = 1;; ++n) {
    CString candidate;
    candidate.Format(u"%s(%d)", base, n);
    candidate += extension;
    if (!Exists(candidate)) return candidate;
  }
}

// |forced| makes the loop run once even if a numbered |path| is free, so such a path is always
// counted on: "/d/a.007" sets base "/d/a" and counter 7, and the first candidate is "/d/a.008".
// Without a number the whole path is the base, so a taken "/d/x.txt" leads to "/d/x.txt.001".
// |last| trails the candidate by one step and stays empty when an unnumbered path is free at once.
CString BWFindFileAndRenameIfExist00X(CString path, int bReturnLast, CString prefix) {
  CString base = path;
  int counter = 0;
  bool forced = false;
  if (S_TO_INT(path.Right(3), counter)) {
    int dot = ExtensionDot(path);
    base = dot >= 0 ? path.Left(dot) : path;
    forced = true;
  } else {
    // Counting must start at 1 here, whatever the failed conversion left in |counter|.
    counter = 0;
  }
  CString candidate = path;
  CString last;
  while (forced || Exists(candidate)) {
    forced = false;
    last = candidate;
    ++counter;
    if (prefix.IsEmpty()) {
      // The precision pads to three digits but does not cut: 8 gives "008", 1000 gives "1000".
      candidate.Format(u"%s.%.3d", base, counter);
    } else {
      candidate.Format(u"%s.%s%.3d", base, prefix, counter);
    }
  }
  return bReturnLast ? last : candidate;
}

CString BWFindFileAndRenameIfExist_Copy(const CString& path) {
  if (!Exists(path)) return path;
  CString name = FileNameOf(path);
  // The folder part keeps its trailing separator ("/d/a.txt" gives "/d/"), so the new name can be
  // appended directly. For a bare file name it is empty.
  CString folder = path.Left(path.GetLength() - name.GetLength());
  CString candidate;
  candidate.Format(u"%s %s %s", g_GlobalData.m_strCopy, g_GlobalData.m_strOf, name);
  candidate = folder + candidate;
  // The unnumbered copy counts as the first, hence the start at 2. The words around the name come
  // from g_GlobalData.
  for (int n = 2; Exists(candidate); ++n) {
    candidate.Format(u"%s (%d) %s %s", g_GlobalData.m_strCopy, n, g_GlobalData.m_strOf, name);
    candidate = folder + candidate;
  }
  return candidate;
}

CString BWCheckRepeatedString(CString name, CStringArray* list) {
  // The lambda below dereferences |list|, so the null case has to leave first.
  if (list == nullptr || list->IsEmpty()) return name;
  auto listed = [&](const CString& candidate) {
    for (const CString& item : *list) {
      if (item.CompareNoCase(candidate) == 0) return true;
    }
    return false;
  };
  CString candidate = name;
  // Formatting from |name| and not from |candidate| gives "x(1)", "x(2)" and not "x(1)(2)". The
  // list is not changed, so a caller that needs the next result to differ must add this one
  // itself.
  for (int n = 1; listed(candidate); ++n) candidate.Format(u"%s(%d)", name, n);
  return candidate;
}

// A |start| of 12 tries "00000012", then "00000013". As nothing is created, a second call returns
// the same path until the caller makes the folder.
CString BWCreateUniqueFolder(const CString& parent, int start) {
  for (int n = start;; ++n) {
    CString name;
    name.Format(u"%.8d", n);
    CString path = JoinPath(parent, name);
    if (!Exists(path)) return path;
  }
}

CString BW_MakeTempFile(CString name, CString extension, CString folder) {
  folder = TempFolderOr(folder);
  // A given name is joined as it is: |extension| is ignored, and the file is neither created nor
  // tested for existence.
  if (!name.IsEmpty()) return JoinPath(folder, name);
  CString suffix = extension.IsEmpty() ? CString(u".tmp") : extension;
  return MakeUniqueName(folder, suffix, [](const std::filesystem::path& path) {
    // O_EXCL makes the test and the creation one step: an existing entry, even a dangling link,
    // gives EEXIST and so another name. The descriptor is closed again because callers receive the
    // path alone.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

CString MakeBWTempFolder(LPCWSTR parent) {
  CString folder = TempFolderOr(CString(parent));
  return MakeUniqueName(folder, CString(), [](const std::filesystem::path& path) {
    // mkdir fails with EEXIST for any existing entry of that name, so success means that this call
    // made the folder.
    return ::mkdir(path.c_str(), 0700) == 0;
  });
}

CString BWCreateStringGUID(BOOL bPlain) {
  // A random (version 4) GUID, as the system's GUID maker gives.
  std::random_device seed;
  std::array<std::uint8_t, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(seed() & 0xFF);
  // The upper four bits become 4, the version: 0xAB turns into 0x4B. In the next line the top two
  // bits become binary 10, the variant: 0xFF turns into 0xBF.
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  CString result(platform::FormatGuid(platform::GuidFromBytes(bytes)));
  result.MakeUpper();
  if (bPlain) {
    result.Remove(u'{');
    result.Remove(u'}');
    result.Remove(u'-');
  }
  return result;
}

BOOL EnumFilesAndFolders(CStringArray* out, const CString& folder, LPCWSTR pattern, BOOL bFiles) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  if (out == nullptr) return FALSE;
  // The pattern applies to files alone; subfolders are listed with "*.*" whatever |pattern| says.
  CString mask = bFiles && pattern != nullptr && *pattern != 0 ? CString(pattern) : CString(u"*.*");
  CFileFind finder;
  if (!finder.FindFile(JoinPath(folder, mask))) return FALSE;
  out->RemoveAll();
  BOOL more = TRUE;
  while (more) {
    // FindNextFile has to run before the first entry can be read, and it returns FALSE while
    // loading the last one. The entry is therefore handled after the call, and |more| is tested
    // only at the next turn.
    more = finder.FindNextFile();
    if (bFiles) {
      if (!finder.IsDirectory() && !finder.IsHidden() && !finder.IsSystem()) {
        out->Add(finder.GetFileName());
      }
    } else if (finder.IsDirectory() && !finder.IsDots()) {
      out->Add(finder.GetFileName());
    }
  }
  return TRUE;
}

BOOL BWEnumFilesAndFolders(CStringArray* out, CString folder, CString pattern, BOOL bFiles) {
  return EnumFilesAndFolders(out, folder, pattern, bFiles);
}

// |out| is not emptied here, so calls for several folders can gather into one list. Subfolders are
// skipped, not entered.
BOOL BWEnumAllFiles(CString folder, CStringArray* out, CString pattern, BOOL bFullPath) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  if (out == nullptr) return FALSE;
  CFileFind finder;
  if (!finder.FindFile(JoinPath(folder, pattern.IsEmpty() ? CString(u"*.*") : pattern))) {
    return FALSE;
  }
  BOOL more = TRUE;
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDirectory() || finder.IsHidden() || finder.IsSystem()) continue;
    out->Add(bFullPath ? JoinPath(folder, finder.GetFileName()) : finder.GetFileName());
  }
  return TRUE;
}

}  // namespace BWGlobalMFC
