#include "TamberAddIn/BatchJournalFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/SyncedReplace.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeaderFirst[] = "TAMBER-BATCH 1 ";
constexpr char kHeaderSecond[] = "TAMBER-BATCH 2 ";
constexpr char kHeaderThird[] = "TAMBER-BATCH 3 ";
constexpr char kHeader[] = "TAMBER-BATCH 4 ";
constexpr char kStoreLine[] = "STORE ";
constexpr char kArchiveLine[] = "ARCHIVE ";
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

// The whole of |text| as a decimal number; false for anything else, a number too large for
// |value| among them. A journal is outside data: whatever it holds, reading it never throws.
template <class Number>
bool ParseDecimal(std::string_view text, Number& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "3.1542" -> (3, 1542); false for anything else.
bool ParseRowText(const std::string& text, long long& file, long long& row) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot > 9 || text.size() - dot - 1 > 18) return false;
  const std::string_view whole(text);
  return ParseDecimal(whole.substr(0, dot), file) && ParseDecimal(whole.substr(dot + 1), row) &&
         file > 0 && row > 0;
}

bool IsHexText(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// The text after |prefix| on the next line; nullopt when the line does not start with it.
std::optional<std::string> FieldLine(std::istream& in, std::string_view prefix) {
  std::string line;
  if (!std::getline(in, line) || !line.starts_with(prefix)) return std::nullopt;
  return line.substr(prefix.size());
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

void CBatchJournalFile::RemoveAll(const std::filesystem::path& dataFolder) {
  std::error_code ec;
  for (const fs::path& file : JournalFiles(dataFolder)) fs::remove(file, ec);
}

void CBatchJournalFile::RemoveLeftovers(const CString& strArchiveLocation) {
  platform::RemoveSyncedReplaceLeftovers(
      DataFolder(strArchiveLocation),
      [](const std::string& target) { return SlotOfName(target) >= 0; });
}

bool CBatchJournalFile::Write(const fs::path& file) const {
  std::string text = std::string(kHeader) + (m_bIndexed ? "indexed" : "rows") + "\n";
  text += std::string(kStoreLine) + m_strStoreID.ToUtf8() + "\n";
  text += std::string(kArchiveLine) + m_strArchiveGUID.ToUtf8() + "\n";
  for (const Entry& entry : m_entries) {
    text += entry.strRowText.ToUtf8() + "\t" + entry.strEntryID.ToUtf8() + "\t" +
            std::to_string(entry.ullEntryDT) + "\t" + entry.strSearchKey.ToUtf8() + "\n";
  }
  return platform::ReplaceFileSynced(file, text) == 0;
}

CBatchJournalFile::ReadResult CBatchJournalFile::Read(const fs::path& file) {
  m_bIndexed = false;
  m_bMarksRows = false;
  m_strStoreID.Empty();
  m_strArchiveGUID.Empty();
  m_entries.clear();
  std::ifstream in(file);
  if (!in) return ReadResult::Missing;
  std::string header;
  std::getline(in, header);
  std::string state;
  int nFormat = 0;
  for (const auto& [prefix, format] : {std::pair{kHeader, 4}, std::pair{kHeaderThird, 3},
                                       std::pair{kHeaderSecond, 2}, std::pair{kHeaderFirst, 1}}) {
    if (header.rfind(prefix, 0) == 0) {
      state = header.substr(std::string_view(prefix).size());
      nFormat = format;
      break;
    }
  }
  if (state != "rows" && state != "indexed") return ReadResult::Unknown;
  m_bIndexed = state == "indexed";
  m_bMarksRows = nFormat >= 3;
  if (nFormat >= 2) {
    // A journal that names no readable store is never finished by a store it may not be of.
    const std::string store = FieldLine(in, kStoreLine).value_or("");
    if (store.empty() || store.size() % 2 || !IsHexText(store)) return ReadResult::Unknown;
    m_strStoreID = CString::FromUtf8(store);
  }
  if (nFormat >= 3) {
    // Nor is one replayed against an archive it may not be of (the field is empty only when the
    // writer knew no archive identifier).
    const std::optional<std::string> archive = FieldLine(in, kArchiveLine);
    if (!archive || archive->size() > 64 || !IsHexText(*archive)) return ReadResult::Unknown;
    m_strArchiveGUID = CString::FromUtf8(*archive);
  }
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const size_t markTab = line.find('\t', tab + 1);
    const size_t keyTab = nFormat >= 4 && markTab != std::string::npos
                              ? line.find('\t', markTab + 1)
                              : std::string::npos;
    Entry entry;
    const std::string rowText = line.substr(0, tab);
    const std::string entryID =
        line.substr(tab + 1, markTab == std::string::npos ? std::string::npos : markTab - tab - 1);
    if (!ParseRowText(rowText, entry.llFile, entry.llRow)) continue;
    if (m_bMarksRows) {
      // Without its mark an entry cannot tell its row from another message's.
      const std::string mark =
          markTab == std::string::npos
              ? std::string()
              : line.substr(markTab + 1,
                            keyTab == std::string::npos ? std::string::npos : keyTab - markTab - 1);
      if (!ParseDecimal(mark, entry.ullEntryDT)) continue;
    }
    entry.strRowText = CString::FromUtf8(rowText);
    if (entryID.size() % 2 == 0 && IsHexText(entryID)) {
      entry.strEntryID = CString::FromUtf8(entryID);
    }
    // A key that cannot be read finds nothing: the entry is replayed as one of the third format.
    const std::string key = keyTab == std::string::npos ? std::string() : line.substr(keyTab + 1);
    if (key.size() % 2 == 0 && IsHexText(key))
      entry.strSearchKey = CString::FromUtf8(key).MakeUpper();
    m_entries.push_back(std::move(entry));
  }
  return ReadResult::Read;
}
