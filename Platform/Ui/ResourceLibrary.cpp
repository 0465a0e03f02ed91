// Resource libraries: finding a library's data folder, parsing its files, and the handles of
// loaded libraries and bitmaps.
#include "Platform/Ui/ResourceLibrary.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"

namespace fs = std::filesystem;

namespace platform::ui {

// Reads the three files of a library folder into a module.
class ResourceParser {
 public:
  // Borrows both references, so the module and the error text must outlive the parser. The Parse
  // methods write straight into the module, and a failed parse leaves it partly filled, which is
  // why Load drops the module on the first failure.
  ResourceParser(ResourceModule& module, std::string& error) : m_module(module), m_error(error) {}

  bool ParseStrings(const fs::path& file);
  bool ParseBitmaps(const fs::path& file);
  bool ParseDialogs(const fs::path& file);

 private:
  // Returns false so that a parse method can report and leave in one statement. The text has the
  // form "strings.txt:12: bad id"; lines count from 1 because the callers raise n before they look
  // at a line.
  bool Fail(const fs::path& file, int line, const std::string& what) {
    m_error = file.filename().string() + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  ResourceModule& m_module;
  std::string& m_error;
};

namespace {

constexpr DWORD kErrorModNotFound = 126;

// Opens in binary and drops one trailing carriage return, so files with Windows and Unix line ends
// read the same. A file that cannot be opened gives an empty list, just like an empty file.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A '#' starts a comment only as the first character that is not a blank; later in a line it is
// data. ParseDialogs relies on this check to know that a line it tokenizes has at least one token.
bool IsBlankOrComment(const std::string& line) {
  auto pos = line.find_first_not_of(" \t");
  return pos == std::string::npos || line[pos] == '#';
}

// \n and \t become control characters and another escaped character stands for itself, which
// covers \" and \\. A single backslash at the very end of the text is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char c = text[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits on blanks; a token in double quotes may hold blanks and \" \\ \n escapes.
bool Tokenize(const std::string& line, std::vector<std::string>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // Copies the escape pair undecoded, so an escaped quote does not end the token and
        // Unescape decodes it just once: "a\"b" in the file becomes a"b. Decoding here as well
        // would treat \\n as a line break instead of a backslash and an n.
        if (line[i] == '\\' && i + 1 < line.size()) {
          token += line[i];
          token += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          token += line[i++];
        }
      }
      if (!closed) return false;
      tokens.push_back(Unescape(token));
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
      // A token without quotes is taken as it stands: backslashes are not decoded, and a quote
      // inside it is an ordinary character.
      tokens.push_back(token);
    }
  }
  return true;
}

bool ToInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Trailing characters such as the "px" of "12px" are refused. The range takes 16-bit numbers
  // written signed or unsigned, so both -1 and 65535 pass. strtol clamps a number too large for a
  // long, which then fails the range check too. On failure value keeps what it had.
  if (*end != 0 || v < -32768 || v > 65535) return false;
  value = static_cast<int>(v);
  return true;
}

// Maps the first word of a control line to a window class and the styles that kind starts with.
// ParseDialogs adds WS_CHILD and WS_VISIBLE to these, and the flags of the line are applied last.
struct KindInfo {
  const char* kind;
  const char16_t* className;
  DWORD style;
};
// Several words share the button class and differ only in style. Kinds without WS_TABSTOP here are
// skipped by the Tab key, as they take no input.
constexpr KindInfo kKinds[] = {
    {"static", WC_STATICW, 0},
    {"edit", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL},
    {"button", WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON},
    {"defbutton", WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"checkbox", WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX},
    {"radio", WC_BUTTONW, WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"groupbox", WC_BUTTONW, BS_GROUPBOX},
    {"combobox", WC_COMBOBOXW, WS_TABSTOP | CBS_DROPDOWNLIST},
    {"listview", WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT},
    {"listbox", WC_LISTBOXW, WS_TABSTOP | LBS_NOTIFY},
    {"treeview", WC_TREEVIEWW, WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
    {"datepicker", DATETIMEPICK_CLASSW, WS_TABSTOP | DTS_SHORTDATEFORMAT},
    {"monthcalendar", MONTHCAL_CLASSW, WS_TABSTOP},
    {"progress", PROGRESS_CLASSW, 0},
    {"animation", ANIMATE_CLASSW, 0},
};

// Changes the control for one flag word and returns false for an unknown one. Flags work in the
// order of the line, so a later one can override an earlier one. They are not matched against the
// control's kind: style bits are reused between window classes, so a flag has its named meaning
// only on the class it belongs to.
bool ApplyFlag(const std::string& flag, ControlTemplate& control) {
  // A prefix test: rfind from position 0 can match only at the start. "limit=40" stores 40;
  // "limit=" with no number fails, and the caller reports it as an unknown flag.
  if (flag.rfind("limit=", 0) == 0) return ToInt(flag.substr(6), control.limit);
  struct Flag {
    const char* name;
    DWORD set;
    DWORD clear;
  };
  static constexpr Flag kFlags[] = {
      {"password", ES_PASSWORD, 0},
      {"readonly", ES_READONLY, 0},
      {"number", ES_NUMBER, 0},
      {"multiline", ES_MULTILINE, 0},
      {"disabled", WS_DISABLED, 0},
      {"hidden", 0, WS_VISIBLE},
      {"group", WS_GROUP, 0},
      {"notabstop", 0, WS_TABSTOP},
      {"dropdown", CBS_DROPDOWN, CBS_DROPDOWNLIST},
      {"sort", CBS_SORT, 0},
      {"singlesel", LVS_SINGLESEL, 0},
      {"showselalways", LVS_SHOWSELALWAYS, 0},
      {"checkboxes", TVS_CHECKBOXES, 0},
      {"ownerdrawfixed", LBS_OWNERDRAWFIXED, 0},
      {"hasstrings", LBS_HASSTRINGS, 0},
      {"shownone", DTS_SHOWNONE, 0},
      {"smooth", PBS_SMOOTH, 0},
      {"marquee", PBS_MARQUEE, 0},
      {"notify", SS_NOTIFY, 0},
      {"icon", SS_ICON, 0},
      {"frame", SS_ETCHEDFRAME, 0},
  };
  for (const auto& f : kFlags) {
    if (flag == f.name) {
      // Clearing must come before setting. A combobox starts with CBS_DROPDOWNLIST (3); "dropdown"
      // clears both bits and then sets CBS_DROPDOWN (2). Setting alone would leave 3 and change
      // nothing.
      control.style = (control.style & ~f.clear) | f.set;
      return true;
    }
  }
  return false;
}

}  // namespace

// Reads lines of an id, one blank and the text. The text needs no quotes, so Tokenize is not used,
// but escapes are decoded. An id given twice keeps the later text.
bool ResourceParser::ParseStrings(const fs::path& file) {
  int n = 0;
  for (const std::string& line : ReadLines(file)) {
    ++n;
    if (IsBlankOrComment(line)) continue;
    std::size_t start = line.find_first_not_of(" \t");
    std::size_t blank = line.find_first_of(" \t", start);
    int id = 0;
    // With no blank in the line, blank is npos and the count becomes huge; substr cuts it at the
    // line's end, so the whole rest is the id.
    if (!ToInt(line.substr(start, blank - start), id) || id < 0) return Fail(file, n, "bad id");
    // Just one blank is dropped, so further ones belong to the text: an id followed by two blanks
    // and "Hello" gives " Hello". A line with an id alone defines an empty string, which differs
    // from an id that is absent.
    std::string text = blank == std::string::npos ? "" : line.substr(blank + 1);
    m_module.m_strings[static_cast<UINT>(id)] = Utf8ToUtf16(Unescape(text));
  }
  return true;
}

// Records paths without opening the files; a missing bitmap file shows up when the bitmap is
// loaded. An id given twice keeps the later file.
bool ResourceParser::ParseBitmaps(const fs::path& file) {
  int n = 0;
  std::vector<std::string> tokens;
  for (const std::string& line : ReadLines(file)) {
    ++n;
    if (IsBlankOrComment(line)) continue;
    int id = 0;
    if (!Tokenize(line, tokens) || tokens.size() != 2 || !ToInt(tokens[0], id)) {
      return Fail(file, n, "expected: <id> <file>");
    }
    // Only a plain file name of the library folder: a data file never points elsewhere.
    fs::path name(tokens[1]);
    if (name.has_parent_path() || name == ".." || name == ".") return Fail(file, n, "bad name");
    m_module.m_bitmaps[id] = m_module.m_folder / name;
  }
  return true;
}

// Walks the lines with one piece of state: current is null outside a dialog and points to the open
// one between "dialog" and "end". Dialogs cannot nest, and a control line is valid only while one
// is open.
bool ResourceParser::ParseDialogs(const fs::path& file) {
  int n = 0;
  std::vector<std::string> tokens;
  DialogTemplate* current = nullptr;
  // Turns x y cx cy into edges: 10 20 50 14 becomes left 10, top 20, right 60, bottom 34. It does
  // not check the token count, so callers must first make sure that four tokens exist from
  // position at.
  auto rectOf = [](const std::vector<std::string>& t, std::size_t at, RECT& rect) {
    int v[4];
    for (int i = 0; i < 4; ++i) {
      if (!ToInt(t[at + i], v[i])) return false;
    }
    rect = RECT{v[0], v[1], v[0] + v[2], v[1] + v[3]};
    return true;
  };
  for (const std::string& line : ReadLines(file)) {
    ++n;
    if (IsBlankOrComment(line)) continue;
    if (!Tokenize(line, tokens)) return Fail(file, n, "unclosed quote");
    const std::string& word = tokens[0];
    if (word == "dialog") {
      if (current != nullptr) return Fail(file, n, "dialog inside a dialog");
      DialogTemplate dialog;
      // The size test must stand first: it keeps the reads of tokens 1 to 6 within the list.
      if (tokens.size() != 7 || !ToInt(tokens[1], dialog.id) || !rectOf(tokens, 3, dialog.rect)) {
        return Fail(file, n, "expected: dialog <id> \"<caption>\" x y cx cy");
      }
      dialog.caption = Utf8ToUtf16(tokens[2]);
      if (m_module.m_dialogs.count(dialog.id) != 0) return Fail(file, n, "dialog id used twice");
      // Points at the dialog inside the module, not at the local copy, so controls added by later
      // lines land in the stored template.
      current = &m_module.m_dialogs.emplace(dialog.id, dialog).first->second;
    } else if (word == "end") {
      if (current == nullptr) return Fail(file, n, "end without dialog");
      current = nullptr;
    } else {
      if (current == nullptr) return Fail(file, n, "control outside a dialog");
      const KindInfo* kind = nullptr;
      for (const auto& k : kKinds) {
        if (word == k.kind) kind = &k;
      }
      ControlTemplate control;
      if (kind == nullptr || tokens.size() < 7 || !ToInt(tokens[1], control.id) ||
          !rectOf(tokens, 3, control.rect)) {
        return Fail(file, n, "expected: <kind> <id> \"<text>\" x y cx cy [flags]");
      }
      control.className = kind->className;
      control.text = Utf8ToUtf16(tokens[2]);
      // The defaults go in before the flags, so that "hidden" can take WS_VISIBLE away again and
      // "notabstop" WS_TABSTOP.
      control.style = WS_CHILD | WS_VISIBLE | kind->style;
      for (std::size_t i = 7; i < tokens.size(); ++i) {
        if (!ApplyFlag(tokens[i], control)) return Fail(file, n, "unknown flag " + tokens[i]);
      }
      current->controls.push_back(control);
    }
  }
  // Catches a file that ends inside a dialog; n is then the number of its last line.
  if (current != nullptr) return Fail(file, n, "dialog without end");
  return true;
}

// Each of the three files is optional, so a folder with none of them still gives a module, an
// empty one. The first file that fails to parse ends the load with null and its message in error.
std::shared_ptr<ResourceModule> ResourceModule::Load(const fs::path& folder, std::string& error) {
  auto module = std::make_shared<ResourceModule>();
  // Must be set before parsing, because ParseBitmaps joins the file names to it.
  module->m_folder = folder;
  module->m_name = Utf8ToUtf16(folder.filename().string());
  ResourceParser parser(*module, error);
  // With an error code, exists returns false instead of throwing, so a file that cannot be
  // examined counts as absent.
  std::error_code ec;
  if (fs::exists(folder / "strings.txt", ec) && !parser.ParseStrings(folder / "strings.txt")) {
    return nullptr;
  }
  if (fs::exists(folder / "bitmaps.txt", ec) && !parser.ParseBitmaps(folder / "bitmaps.txt")) {
    return nullptr;
  }
  if (fs::exists(folder / "dialogs.txt", ec) && !parser.ParseDialogs(folder / "dialogs.txt")) {
    return nullptr;
  }
  return module;
}

// The pointer leads into the module's own table, so it is good only as long as the module lives;
// callers hold the shared pointer while they use it.
const std::u16string* ResourceModule::FindString(UINT id) const {
  auto it = m_strings.find(id);
  return it != m_strings.end() ? &it->second : nullptr;
}

const DialogTemplate* ResourceModule::FindDialog(int id) const {
  auto it = m_dialogs.find(id);
  return it != m_dialogs.end() ? &it->second : nullptr;
}

std::vector<int> ResourceModule::DialogIds() const {
  std::vector<int> ids;
  for (const auto& entry : m_dialogs) ids.push_back(entry.first);
  return ids;
}

std::optional<fs::path> ResourceModule::FindBitmapFile(int id) const {
  auto it = m_bitmaps.find(id);
  if (it == m_bitmaps.end()) return std::nullopt;
  return it->second;
}

// A linear search by exact text. When several ids have the same text, the first one met is
// returned.
std::optional<UINT> ResourceModule::FindStringId(std::u16string_view text) const {
  for (const auto& [id, s] : m_strings) {
    if (s == text) return id;
  }
  return std::nullopt;
}

namespace {

// One library opened through LoadLibraryExW. count is the number of loads not yet matched by
// FreeLibrary; the entry goes when it reaches 0.
struct Loaded {
  std::shared_ptr<ResourceModule> module;
  HMODULE handle = nullptr;
  int count = 0;
};

std::mutex g_librariesMutex;  // guards g_libraries and g_searchFolders
std::vector<Loaded> g_libraries;
std::vector<fs::path> g_searchFolders;

// Lists the folders in order of preference: the one in the asked name, the program's own, those of
// TAMBER_RESOURCE_PATH, then the registered ones. LoadLibraryExW takes the first that holds the
// library. This locks g_librariesMutex, which is not recursive, so a caller must not hold it.
std::vector<fs::path> CandidateFolders(const fs::path& asked) {
  std::vector<fs::path> folders;
  if (asked.has_parent_path()) folders.push_back(asked.parent_path());
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(self.parent_path());
  if (const char* env = std::getenv("TAMBER_RESOURCE_PATH")) {
    std::stringstream list(env);
    std::string item;
    while (std::getline(list, item, ':')) {
      // Empty items, as in "a::b", are skipped; an empty path would make the search look in the
      // current working directory.
      if (!item.empty()) folders.emplace_back(item);
    }
  }
  std::lock_guard lock(g_librariesMutex);
  folders.insert(folders.end(), g_searchFolders.begin(), g_searchFolders.end());
  return folders;
}

}  // namespace

namespace detail {
std::vector<std::string> ReadResourceLines(const fs::path& file) { return ReadLines(file); }
bool TokenizeResourceLine(const std::string& line, std::vector<std::string>& tokens) {
  return Tokenize(line, tokens);
}
}  // namespace detail

// Handles given out by LoadLibraryExW are found in the handle table; another instance is tried as
// a loaded code library. Gives null when it is neither or when its data fails to parse.
std::shared_ptr<ResourceModule> FindResourceModule(HINSTANCE instance) {
  if (auto module = HandleTable::Instance().Get<ResourceModule>(instance)) return module;
  // A code library's own resources (its string table) are the data folder named after it that
  // lies beside it: "TamberAddIn" for ".../TamberAddIn.so". Read once per loaded library.
  auto file = platform::CodeModulePath(instance);
  if (!file) return nullptr;
  static std::mutex ownResourcesMutex;  // guards ownResources
  static std::map<HINSTANCE, std::pair<fs::path, std::shared_ptr<ResourceModule>>> ownResources;
  std::lock_guard lock(ownResourcesMutex);
  auto& entry = ownResources[instance];
  // Reads again when the instance now belongs to another file, since a handle value can return
  // after an unload, or when the last read failed. A missing data folder is no failure: Load gives
  // an empty module, and that one is kept.
  if (entry.first != *file || !entry.second) {
    std::string error;
    entry = {*file, ResourceModule::Load(file->parent_path() / file->stem(), error)};
  }
  return entry.second;
}

// Searches the libraries in the order they were loaded and returns the first match. Resources that
// a code library owns through FindResourceModule are not searched.
std::optional<UINT> FindLoadedStringId(std::u16string_view text) {
  std::lock_guard lock(g_librariesMutex);
  for (const auto& l : g_libraries) {
    if (auto id = l.module->FindStringId(text)) return id;
  }
  return std::nullopt;
}

void AddResourceSearchFolder(const fs::path& folder) {
  std::lock_guard lock(g_librariesMutex);
  g_searchFolders.push_back(folder);
}

}  // namespace platform::ui

using platform::ui::ResourceModule;

// Finds the library's folder, then either counts one more use of a loaded library or parses the
// folder into a new module. The second and third parameters have no effect.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  fs::path asked = platform::ToFsPath(fileName);
  std::string name = asked.stem().string();
  // The library's name is its file name without the extension: "TamberAddInRes.dll" and
  // "TamberAddInRes" name the same library.
  if (name.empty() || name == "." || name == "..") {
    SetLastError(platform::ui::kErrorModNotFound);
    return nullptr;
  }
  for (const fs::path& folder : platform::ui::CandidateFolders(asked)) {
    std::error_code ec;
    fs::path dir = folder / name;
    if (!fs::is_directory(dir, ec)) continue;
    // Resolves links and relative parts, so the bitmap paths stored in the module still hold if
    // the working directory changes later.
    fs::path canonical = fs::weakly_canonical(dir, ec);
    if (ec) continue;
    {
      std::lock_guard lock(platform::ui::g_librariesMutex);
      for (auto& l : platform::ui::g_libraries) {
        // A library already loaded gives back the same handle with its count raised, so each
        // successful load needs its own FreeLibrary. Only names are compared, not folders.
        if (l.module->Name() == platform::Utf8ToUtf16(name)) {
          ++l.count;
          return l.handle;
        }
      }
    }
    std::string error;
    auto module = ResourceModule::Load(canonical, error);
    // The first folder found decides: if its files do not parse, the load fails and later folders
    // are not tried.
    if (!module) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    std::lock_guard lock(platform::ui::g_librariesMutex);
    HMODULE handle = platform::HandleTable::Instance().Insert(module);
    platform::ui::g_libraries.push_back({module, handle, 1});
    return handle;
  }
  SetLastError(platform::ui::kErrorModNotFound);
  return nullptr;
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

// Accepts only handles in g_libraries. The handle is closed and the entry erased with the last
// use; erasing invalidates the iterator, so the loop is left at once.
BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lock(platform::ui::g_librariesMutex);
  auto& libs = platform::ui::g_libraries;
  for (auto it = libs.begin(); it != libs.end(); ++it) {
    if (it->handle != module) continue;
    if (--it->count == 0) {
      platform::HandleTable::Instance().CloseAs<ResourceModule>(module);
      libs.erase(it);
    }
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Returns the number of UTF-16 units without the terminator, and 0 when there is no text. An empty
// string also gives 0, but without setting an error.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int maxCount) {
  auto module = platform::ui::FindResourceModule(instance);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::u16string* text = module->FindString(id);
  if (text == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    // Leaves an empty string for callers that ignore the result.
    if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  if (buffer == nullptr) return 0;
  // With a size of 0, buffer is really the address of a string pointer: it receives the module's
  // own text, nothing is copied, and the full length is returned.
  if (maxCount == 0) {
    // The module lives while the caller holds its library loaded, as the real call requires.
    *reinterpret_cast<LPCWSTR*>(buffer) = text->c_str();
    return static_cast<int>(text->size());
  }
  // Leaves one unit for the terminator and cuts longer text: "Welcome" with maxCount 5 gives
  // "Welc" and returns 4.
  int n = std::min<int>(static_cast<int>(text->size()), maxCount - 1);
  std::copy_n(text->data(), n, buffer);
  buffer[n] = 0;
  return n;
}

namespace {

// DeleteObject of the graphics stand-in hands over the handles it does not know: the bitmaps of
// LoadBitmapW live in the kernel handle table.
BOOL DeleteResourceBitmap(HGDIOBJ object) {
  return platform::HandleTable::Instance().CloseAs<platform::ui::BitmapObject>(object) ? TRUE
                                                                                       : FALSE;
}

}  // namespace

// Icons share the id table of bitmaps and are loaded as bitmap images. Only integer names are
// looked up; a text name ends in the same error as an unknown id.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  auto module = platform::ui::FindResourceModule(instance);
  auto file = module && IS_INTRESOURCE(name)
                  ? module->FindBitmapFile(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)))
                  : std::nullopt;
  HANDLE icon =
      file ? LoadImageW(nullptr, file->u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)
           : nullptr;
  if (icon == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return icon;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  // Done before this function hands out a handle, so that DeleteObject can release it. Repeating
  // it on later calls just sets the same function again.
  platform::gdi::SetForeignObjectDeleter(&DeleteResourceBitmap);
  auto module = platform::ui::FindResourceModule(instance);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto file = IS_INTRESOURCE(name)
                  ? module->FindBitmapFile(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)))
                  : std::nullopt;
  // Without a file the stream gets an empty path and fails to open, so one test below covers both
  // an unknown id and an unreadable file.
  std::ifstream in(file.value_or(fs::path()), std::ios::binary);
  if (!file || !in) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto bitmap = std::make_shared<platform::ui::BitmapObject>();
  bitmap->file = *file;
  bitmap->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const auto& b = bitmap->bytes;
  // A BMP file: "BM", then the info header's width and height at offsets 18 and 22.
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    // Builds the number from its bytes, lowest first, so the result does not depend on the
    // machine's byte order: hex 40 01 00 00 gives 320.
    auto le32 = [&](std::size_t at) {
      return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                       (static_cast<std::uint32_t>(b[at + 3]) << 24));
    };
    bitmap->width = le32(18);
    // A BMP stored from the top row down has a negative height, so -240 is kept as 240.
    bitmap->height = std::abs(le32(22));
  }
  return platform::HandleTable::Instance().Insert(bitmap);
}
