// Menus and accelerator tables of resource libraries. The files, in the library's data folder
// (UTF-8, '#' starts a comment line):
//   menus.txt         menu <id>
//                       popup "<text>"            (a pop-up menu, up to its own "end")
//                         item <command> "<text>" [grayed] [checked] [default]
//                         separator
//                       end
//                     end
//   accelerators.txt  accelerators <id>
//                       "<character>" <command> [alt]     (a character, as WM_CHAR brings it)
//                       vk <code> <command> [alt]         (a virtual key, as WM_KEYDOWN brings it)
//                     end
// A file that does not parse gives no resource (and the last error ERROR_INVALID_DATA).
#include <cstdlib>
#include <map>
#include <mutex>

#include "Platform/Ui/Accelerators.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"

namespace fs = std::filesystem;

namespace {

using platform::ui::detail::ReadResourceLines;
using platform::ui::detail::TokenizeResourceLine;

bool ToNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 0);
  return *end == 0 && value >= 0 && value <= 0xFFFF;
}

// The resource |id| of |file|: the lines between "<keyword> <id>" and its matching "end".
// nullopt when absent or when the file is broken before it is reached.
std::optional<std::vector<std::vector<std::string>>> Section(const fs::path& file,
                                                             const std::string& keyword, long id) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  std::vector<std::vector<std::string>> body;
  bool inside = false;
  int depth = 0;
  for (const std::string& line : ReadResourceLines(file)) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> tokens;
    if (!TokenizeResourceLine(line, tokens) || tokens[0].empty()) return std::nullopt;
    if (!inside) {
      long found = -1;
      inside = tokens.size() == 2 && tokens[0] == keyword && ToNumber(tokens[1], found) &&
               found == id;
      continue;
    }
    if (tokens[0] == "popup") ++depth;
    if (tokens[0] == "end" && depth-- == 0) return body;
    body.push_back(tokens);
  }
  return std::nullopt;
}

bool HasFlag(const std::vector<std::string>& tokens, std::size_t from, const char* flag) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (tokens[i] == flag) return true;
  }
  return false;
}

// Fills |menu| from |lines| starting at |at| up to the end of this level; false when broken.
bool Build(HMENU menu, const std::vector<std::vector<std::string>>& lines, std::size_t& at) {
  while (at < lines.size()) {
    const std::vector<std::string>& t = lines[at++];
    if (t[0] == "end") return true;
    if (t[0] == "separator") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (t[0] == "popup" && t.size() >= 2) {
      HMENU popup = CreatePopupMenu();
      if (!Build(popup, lines, at)) {
        DestroyMenu(popup);
        return false;
      }
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                  platform::Utf8ToUtf16(t[1]).c_str());
    } else if (t[0] == "item" && t.size() >= 3) {
      long command = 0;
      if (!ToNumber(t[1], command)) return false;
      UINT flags = MF_STRING;
      if (HasFlag(t, 3, "grayed")) flags |= MF_GRAYED;
      if (HasFlag(t, 3, "checked")) flags |= MF_CHECKED;
      AppendMenuW(menu, flags, static_cast<UINT_PTR>(command),
                  platform::Utf8ToUtf16(t[2]).c_str());
      if (HasFlag(t, 3, "default")) SetMenuDefaultItem(menu, static_cast<UINT>(command), FALSE);
    } else {
      return false;
    }
  }
  return true;
}

std::optional<fs::path> LibraryFile(HINSTANCE instance, const char* name) {
  auto module = platform::ui::FindResourceModule(instance);
  if (!module) return std::nullopt;
  return module->Folder() / name;
}

long IdOf(LPCWSTR name) {
  return IS_INTRESOURCE(name) ? static_cast<long>(reinterpret_cast<ULONG_PTR>(name)) : -1;
}

}  // namespace

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  auto file = LibraryFile(instance, "menus.txt");
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto lines = Section(*file, "menu", IdOf(name));
  if (!lines) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  std::size_t at = 0;
  if (!Build(menu, *lines, at)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  auto file = LibraryFile(instance, "accelerators.txt");
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The table belongs to the library: one per library folder and id.
  static std::mutex tablesMutex;  // guards tables
  static std::map<std::pair<fs::path, long>, HACCEL> tables;
  std::lock_guard lock(tablesMutex);
  auto key = std::make_pair(*file, IdOf(name));
  if (auto it = tables.find(key); it != tables.end()) return it->second;
  auto lines = Section(*file, "accelerators", IdOf(name));
  if (!lines) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> entries;
  for (const std::vector<std::string>& t : *lines) {
    ACCEL entry;
    long key = 0;
    long command = 0;
    std::size_t flagsFrom = 2;
    if (t[0] == "vk" && t.size() >= 3 && ToNumber(t[1], key) && ToNumber(t[2], command)) {
      entry.fVirt = FVIRTKEY;
      flagsFrom = 3;
    } else if (t[0].size() == 1 && t.size() >= 2 && ToNumber(t[1], command)) {
      key = static_cast<unsigned char>(t[0][0]);
    } else {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    if (HasFlag(t, flagsFrom, "alt")) entry.fVirt |= FALT;
    entry.key = static_cast<WORD>(key);
    entry.cmd = static_cast<WORD>(command);
    entries.push_back(entry);
  }
  HACCEL table = platform::ui::detail::NewAcceleratorTable(std::move(entries));
  tables[key] = table;
  return table;
}
