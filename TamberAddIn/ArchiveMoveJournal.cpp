// The journal's text is UTF-8: a first line naming the format, then fields, each written as its
// length in bytes, a colon, the bytes and a line end, so that any character of a path (a line end
// too) reads back as it was: the state, the old and the new folder, the number of pairs, then
// each pair's source and destination.
#include "TamberAddIn/ArchiveMoveJournal.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/SyncedReplace.h"
#include "Platform/Win32/WinError.h"

namespace {

constexpr std::string_view kFirstLine = "Tamber archive move 1\n";
constexpr std::string_view kMoving = "moving";
constexpr std::string_view kMoved = "moved";
constexpr size_t kLargestRecord = 64u << 20;  // far beyond any archive's list of files

void AddField(std::string& text, std::string_view field) {
  text += std::to_string(field.size());
  text += ':';
  text += field;
  text += '\n';
}

void AddField(std::string& text, const CString& field) { AddField(text, field.ToUtf8()); }

// Reads the fields back one by one; any deviation from the form leaves it failed.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : m_text(text) {}
  bool Next(std::string& field) {
    const size_t colon = m_text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 9) return Fail();
    size_t size = 0;
    for (char c : m_text.substr(0, colon)) {
      if (c < '0' || c > '9') return Fail();
      size = size * 10 + static_cast<size_t>(c - '0');
    }
    if (m_text.size() < colon + 1 + size + 1 || m_text[colon + 1 + size] != '\n') return Fail();
    field.assign(m_text.substr(colon + 1, size));
    m_text.remove_prefix(colon + 1 + size + 1);
    return true;
  }
  bool Next(CString& field) {
    std::string bytes;
    if (!Next(bytes)) return false;
    field = CString::FromUtf8(bytes);
    return true;
  }
  bool AtEnd() const { return m_text.empty(); }

 private:
  bool Fail() {
    m_text = {};
    return false;
  }
  std::string_view m_text;
};

std::string RecordText(const CArchiveMoveJournal::Record& record) {
  std::string text(kFirstLine);
  AddField(text, record.state == CArchiveMoveJournal::State::Moved ? kMoved : kMoving);
  AddField(text, record.strOldFolder);
  AddField(text, record.strNewFolder);
  AddField(text, std::to_string(record.list.vecSources.size()));
  for (size_t i = 0; i < record.list.vecSources.size(); ++i) {
    AddField(text, record.list.vecSources[i]);
    AddField(text, record.list.vecDestinations[i]);
  }
  return text;
}

bool ParseRecord(std::string_view text, CArchiveMoveJournal::Record& record) {
  if (!text.starts_with(kFirstLine)) return false;
  FieldReader reader(text.substr(kFirstLine.size()));
  std::string state, count;
  if (!reader.Next(state) || (state != kMoving && state != kMoved)) return false;
  record.state =
      state == kMoved ? CArchiveMoveJournal::State::Moved : CArchiveMoveJournal::State::Moving;
  if (!reader.Next(record.strOldFolder) || !reader.Next(record.strNewFolder) ||
      !reader.Next(count) || count.empty() || count.size() > 9 ||
      !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  record.list = {};
  for (size_t n = std::stoul(count); n > 0; --n) {
    CString strSource, strDestination;
    if (!reader.Next(strSource) || !reader.Next(strDestination)) return false;
    record.list.vecSources.push_back(std::move(strSource));
    record.list.vecDestinations.push_back(std::move(strDestination));
  }
  return reader.AtEnd() && !record.strOldFolder.IsEmpty() && !record.strNewFolder.IsEmpty();
}

}  // namespace

CString CArchiveMoveJournal::PathBeside(const CString& strCustomOptionsPath) {
  const int nSlash =
      std::max(strCustomOptionsPath.ReverseFind(u'\\'), strCustomOptionsPath.ReverseFind(u'/'));
  if (nSlash <= 0) return CString();
  return strCustomOptionsPath.Left(nSlash) + u"\\ArchiveMove.jnl";
}

BOOL CArchiveMoveJournal::Write(const Record& record) {
  if (m_strPath.IsEmpty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Written beside and renamed over the record: the old one stays whole until the new one is.
  const std::filesystem::path file = platform::ToFsPath(m_strPath.str());
  const int nError = platform::ReplaceFileSynced(file, RecordText(record));
  if (nError != 0) {
    platform::SetLastErrorFromPathErrno(nError, file);
    return FALSE;
  }
  return TRUE;
}

int CArchiveMoveJournal::Read(Record& record) const {
  if (m_strPath.IsEmpty()) return 0;
  HANDLE file = CreateFileW(m_strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD dwError = GetLastError();
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  std::string text;
  char buffer[65536];
  DWORD dwRead = 0;
  BOOL bOk = TRUE;
  while ((bOk = ReadFile(file, buffer, sizeof buffer, &dwRead, nullptr)) && dwRead > 0 &&
         text.size() < kLargestRecord)
    text.append(buffer, dwRead);
  const DWORD dwError = GetLastError();
  CloseHandle(file);
  if (!bOk) {
    SetLastError(dwError);
    return -1;
  }
  if (text.size() >= kLargestRecord || !ParseRecord(text, record)) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  return 1;
}

BOOL CArchiveMoveJournal::Remove() {
  if (m_strPath.IsEmpty()) return TRUE;
  // The move is over: a record a kill cut off while it was written is of no use any more.
  const std::filesystem::path file = platform::ToFsPath(m_strPath.str());
  platform::RemoveSyncedReplaceLeftovers(file.parent_path(), [&](const std::string& target) {
    return target == file.filename().string();
  });
  if (DeleteFileW(m_strPath)) return TRUE;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
}

BOOL SyncSavedFile(const CString& strPath) {
  // Opened for reading: a file the user made read-only is synced all the same.
  HANDLE file = CreateFileW(strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL bOk = FlushFileBuffers(file);
  const DWORD dwError = GetLastError();
  CloseHandle(file);
  SetLastError(dwError);
  return bOk;
}
