// libFuzzer entry for search queries: the input is the text a user typed into the search page or
// the web search, taken both as UTF-8 (as the web search hands it over) and as UTF-16 code units
// (as the search page's edit control holds it, lone surrogates included). Each text is
// normalised and searched as the search program does, searched as it stands, and indexed as a
// message's text, in a small index made once. Besides crashes and sanitizer reports, these count
// as faults: a search that fails (a query must never reach FTS5 or SQL as syntax, so any text is
// a valid search or one refused as too long), a translated query that is not quoted words joined
// by AND and OR, and SQLite memory beyond kSqliteMemoryLimit for one text.
#include <unistd.h>

#include <sqlite3.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Common/Index/CIndex.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/FastFind/FastFindQuery.h"
#include "Platform/FastFind/FastFindTokenizer.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberSearchUtility/Archive1/TextMatch.h"
#include "TamberSearchUtility/Search/QueryNormalizer.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const char* what, std::u16string_view query) {
  std::fprintf(stderr, "query fuzzer: %s (query of %zu UTF-16 units beginning \"%s\")\n", what,
               query.size(), platform::Utf16ToUtf8(query.substr(0, 60)).c_str());
  std::abort();
}

// The row each input's text is indexed in.
constexpr const char16_t* kTextRow = u"9.9";

// A fresh folder under the temporary folder, removed with everything in it when it goes.
class TemporaryFolder {
 public:
  TemporaryFolder() : m_path((fs::temp_directory_path() / "tamber-query-fuzz-XXXXXX").string()) {
    if (!mkdtemp(m_path.data())) Fault("no temporary folder", u"");
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The archive index every input is searched in: a few messages with accents, digits, the
// attachment marker word and long words, plus one row that each input's text replaces.
class QueryIndex {
 public:
  QueryIndex() {
    if (m_index.Init(m_folder.Path().c_str(), TRUE) != BW_FF_OK) Fault("index not made", u"");
    const std::u16string longWord(300, u'w');
    const std::u16string longSubject = u"Donaudampfschifffahrtsgesellschaftskapit\u00e4n " + longWord;
    Add(u"1.1", u"16ABE68005874995A8CC062DDC6EFE71 Caf\u00e9 menu",
        u"D\u00e9j\u00e0 vu at the caf\u00e9; e-mail me at 12:30, invoice 2024-0042");
    Add(u"1.2", u"Re: Budget Q3",
        u"\u00dcberweisung f\u00fcr \u00c5ngstr\u00f6m, na\u00efve fa\u00e7ade, 3.14159 and 1000000");
    Add(u"2.7", longSubject.c_str(), u"\u65e5\u672c\u8a9e\u306e text, emoji \U0001F600 mixed");
    Add(u"2.8", u"x\u2013y 0123456789 007", u"\"quoted\" AND OR NOT NEAR(a b) col:body *");
  }
  const char* Folder() const { return m_folder.Path().c_str(); }

  // The text as the whole text of one more message, always the same row: the index stays small.
  void AddAsMessage(const std::u16string& text) {
    if (Add(kTextRow, text.c_str(), text.c_str()) != BW_FF_OK) Fault("text not indexed", text);
  }

 private:
  int Add(const char16_t* row, const char16_t* subject, const char16_t* all) {
    return m_index.AddBuffer(row, u"Ann Example <ann@example.org>", u"bob@example.org", u"45000",
                             subject, all);
  }

  TemporaryFolder m_folder;
  CIndex m_index;  // closed before its folder goes
};

QueryIndex& Index() {
  static QueryIndex index;
  return index;
}

// Far more than a search in this small index needs, far less than a query may make SQLite hold
// when the number of its words is not bounded.
constexpr sqlite3_int64 kSqliteMemoryLimit = 256 << 20;

// What one search saw of its hits.
struct SearchRun {
  const archive1::CFoldedText* filter = nullptr;
  bool foundText = false;  // the row the text itself was indexed in was a hit
};

int CountHit(int, int, int, const char16_t* hit, void* userData) {
  auto* run = static_cast<SearchRun*>(userData);
  // Result processing matches the FROM: and TO: filters against each hit's row.
  run->filter->FoundIn(hit);
  run->filter->FoundIn(u"Ann Example <ann@example.org>");
  if (std::u16string_view(hit) == kTextRow) run->foundText = true;
  return BW_FF_CALLBACK_CONTINUE;
}

// Searches the index; a failure to search, or a refusal of a query not too long, is a fault.
SearchRun Search(const char16_t* query, const archive1::CFoldedText& filter) {
  const int expected = fastfind::TranslateQuery(query) ? BW_FF_OK : BW_FF_INVALID_ARG;
  SearchRun run;
  run.filter = &filter;
  if (BW_FastFindSearch(Index().Folder(), query, CountHit, &run) != expected)
    Fault("search failed", query);
  return run;
}

// Quoted FTS5 strings ("" inside for a quote), joined by " AND " or " OR "; or nothing at all.
bool IsQuotedWords(std::string_view expression) {
  size_t i = 0;
  while (i < expression.size()) {
    if (expression[i] != '"') return false;
    size_t inner = 0;
    for (++i;; ++i) {
      if (i >= expression.size()) return false;
      if (expression[i] != '"') {
        ++inner;
        continue;
      }
      if (i + 1 < expression.size() && expression[i + 1] == '"') {
        ++i;
        ++inner;
        continue;
      }
      break;
    }
    if (inner == 0) return false;
    if (++i == expression.size()) return true;
    const std::string_view rest = expression.substr(i);
    if (rest.starts_with(" AND \"")) {
      i += 5;
    } else if (rest.starts_with(" OR \"")) {
      i += 4;
    } else {
      return false;
    }
  }
  return expression.empty();
}

void Exercise(std::u16string text) {
  text.resize(std::u16string_view(text.c_str()).size());  // the programs' texts end at a zero
  sqlite3_memory_highwater(1);

  // The text as indexed text first, so that its words are there to be found.
  static const fastfind::IndexTokenizer tokenizer;
  tokenizer.CountTokens(platform::Utf16ToUtf8(text), INT_MAX);
  Index().AddAsMessage(text);

  // The search program: normalised, filters taken out, then the engine's search.
  const NORMALIZED_QUERY normalized = NormalizeQuery(CString(text.c_str()));
  const archive1::CFoldedText from(normalized.strFromFilter.GetString());
  const archive1::CFoldedText to(normalized.strToFilter.GetString());
  Search(normalized.strQuery.GetString(), from);

  // The engine's own parse of any text, as another caller may hand it over. Its words are all
  // in the text's own row, unless a backslash took a character out of a word.
  const std::optional<std::string> translated = fastfind::TranslateQuery(text);
  if (translated && !IsQuotedWords(*translated)) Fault("query became syntax", text);
  const bool findsItself = translated && !translated->empty() && text.find(u'\\') == text.npos;
  if (!Search(text.c_str(), to).foundText && findsItself) Fault("text not found", text);

  if (sqlite3_memory_highwater(0) > kSqliteMemoryLimit) Fault("SQLite memory unbounded", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Exercise(platform::Utf8ToUtf16(bytes));
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  Exercise(std::move(units));
  return 0;
}
