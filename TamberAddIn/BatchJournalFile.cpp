#include "TamberAddIn/BatchJournalFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/UniqueFd.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeaderFirst[] = "TAMBER-BATCH 1 ";
constexpr char kHeader[] = "TAMBER-BATCH 2 ";
constexpr char kStoreLine[] = "STORE ";
constexpr char kTemporarySuffix[] = ".new";
// Far more than a run ever needs (two slots per profile that left a journal).
constexpr int kMaxSlot = 9999;

// The slot a journal's file name stands for, or -1: "Batch.jnl" 0, "Batch<n>.jnl" n-1 (n >= 2).
int SlotOfName(const std::string& name) {
  constexpr std::string_view prefix = "Batch", suffix = ".jnl";
  if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return -1;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.empty()) return 0;
  if (digits.size() > 4 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int number = std::stoi(digits);
  return number >= 2 ? number - 1 : -1;
}

fs::path DataFolder(const CString& strArchiveLocation) {
  return platform::ToFsPath((strArchiveLocation + u"\\Data").str());
}

// "3.1542" -> (3, 1542); false for anything else (the journal is outside data: checked).
bool ParseRowText(const std::string& text, long long& file, long long& row) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size() || dot > 9 ||
      text.size() - dot - 1 > 18)
    return false;
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.', dot + 1) != std::string::npos)
    return false;
  file = std::stoll(text.substr(0, dot));
  row = std::stoll(text.substr(dot + 1));
  return file > 0 && row > 0;
}

bool IsHexText(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

}  // namespace

fs::path CBatchJournalFile::SlotPath(const CString& strArchiveLocation, int nSlot) {
  return DataFolder(strArchiveLocation) /
         (nSlot == 0 ? std::string("Batch.jnl") : "Batch" + std::to_string(nSlot + 1) + ".jnl");
}

std::vector<int> CBatchJournalFile::UsedSlots(const CString& strArchiveLocation) {
  std::vector<int> slots;
  for (const fs::path& file : JournalFiles(DataFolder(strArchiveLocation))) {
    slots.push_back(SlotOfName(file.filename().string()));
  }
  std::sort(slots.begin(), slots.end());
  return slots;
}

std::vector<fs::path> CBatchJournalFile::JournalFiles(const fs::path& dataFolder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const int nSlot = SlotOfName(it->path().filename().string());
    if (nSlot >= 0 && nSlot <= kMaxSlot && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void CBatchJournalFile::RemoveLeftovers(const CString& strArchiveLocation) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(DataFolder(strArchiveLocation), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() <= sizeof kTemporarySuffix - 1 ||
        name.compare(name.size() - (sizeof kTemporarySuffix - 1), std::string::npos,
                     kTemporarySuffix) != 0)
      continue;
    name.resize(name.size() - (sizeof kTemporarySuffix - 1));
    if (SlotOfName(name) >= 0) leftovers.push_back(it->path());
  }
  for (const fs::path& file : leftovers) fs::remove(file, ec);
}

bool CBatchJournalFile::Write(const fs::path& file) const {
  std::string text = std::string(kHeader) + (m_bIndexed ? "indexed" : "rows") + "\n";
  text += std::string(kStoreLine) + m_strStoreID.ToUtf8() + "\n";
  for (const Entry& entry : m_entries) {
    text += entry.strRowText.ToUtf8() + "\t" + entry.strEntryID.ToUtf8() + "\n";
  }
  fs::path temp = file;
  temp += kTemporarySuffix;
  bool ok = false;
  {
    platform::UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ok = fd.valid() &&
         write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         fsync(fd.get()) == 0;
  }
  ok = ok && rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  platform::UniqueFd folder(open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() && fsync(folder.get()) == 0;
}

CBatchJournalFile::ReadResult CBatchJournalFile::Read(const fs::path& file) {
  m_bIndexed = false;
  m_strStoreID.Empty();
  m_entries.clear();
  std::ifstream in(file);
  if (!in) return ReadResult::Missing;
  std::string header;
  std::getline(in, header);
  std::string state;
  bool bNamesStore = false;
  if (header.rfind(kHeader, 0) == 0) {
    state = header.substr(sizeof kHeader - 1);
    bNamesStore = true;
  } else if (header.rfind(kHeaderFirst, 0) == 0) {
    state = header.substr(sizeof kHeaderFirst - 1);
  }
  if (state != "rows" && state != "indexed") return ReadResult::Unknown;
  m_bIndexed = state == "indexed";
  std::string line;
  if (bNamesStore) {
    // A journal that names no readable store is never finished by a store it may not be of.
    std::getline(in, line);
    const std::string store =
        line.rfind(kStoreLine, 0) == 0 ? line.substr(sizeof kStoreLine - 1) : std::string();
    if (store.empty() || store.size() % 2 || !IsHexText(store)) return ReadResult::Unknown;
    m_strStoreID = CString::FromUtf8(store);
  }
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Entry entry;
    const std::string rowText = line.substr(0, tab);
    const std::string entryID = line.substr(tab + 1);
    if (!ParseRowText(rowText, entry.llFile, entry.llRow)) continue;
    entry.strRowText = CString::FromUtf8(rowText);
    if (entryID.size() % 2 == 0 && IsHexText(entryID)) {
      entry.strEntryID = CString::FromUtf8(entryID);
    }
    m_entries.push_back(std::move(entry));
  }
  return ReadResult::Read;
}
