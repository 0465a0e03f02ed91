// Stands in for resource-only libraries (a program's "*Res.dll") and the calls that read them:
// LoadLibraryW / LoadLibraryExW / FreeLibrary of a resource library by name or path, LoadStringW,
// LoadBitmapW (its bitmaps are deleted with DeleteObject of the graphics stand-in). A library is
// our own data folder named after it
// (<name>/strings.txt, dialogs.txt, bitmaps.txt and the bitmap files), installed beside the
// programs; its dialog templates are read by the dialog runtime (Dialogs.h). The folder is looked
// for in the folder of the path asked for, the program's own folder, the folders of
// TAMBER_RESOURCE_PATH (':'-separated) and folders added with AddResourceSearchFolder. Not
// provided: code libraries (Platform/Win32/CodeModules.h; their own string tables are read from
// the data folder named after them beside them), resource types other than these,
// languages, icon groups of several sizes (an icon is one picture of bitmaps.txt).
//
// File formats (UTF-8, '#' starts a comment line):
//   strings.txt   <id> <text to the end of the line>      (\n, \t and \\ escapes)
//   bitmaps.txt   <id> <file name in the library folder>
//   menus.txt, accelerators.txt: see MenuResources.cpp
//   <type>/<name> the bytes of a resource of another type (HTML for the HTML type 23; integer
//                 types and names in decimal), which the helper library reads as text files
//   dialogs.txt   dialog <id> "<caption>" x y cx cy
//                   <kind> <id> "<text>" x y cx cy [flags...]
//                 end
//     kinds: static edit button defbutton checkbox radio groupbox combobox listview listbox
//            treeview datepicker monthcalendar progress animation
//     x y cx cy are dialog units (Dialogs.h turns them into pixels by the dialog font).
//     A static with the flag icon and the text "#<id>" shows icon <id> of the library.
//     flags: password readonly number multiline limit=<n> disabled hidden group notabstop
//            dropdown sort singlesel showselalways checkboxes ownerdrawfixed hasstrings
//            shownone smooth marquee notify icon frame
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/DialogTemplate.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/WinUser.h"

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;

using HGDIOBJ = void*;

// Null with ERROR_MOD_NOT_FOUND (126) when no data folder of that name is found, or with
// ERROR_INVALID_DATA when its files do not parse. Loading a library twice gives the same handle
// and needs two FreeLibrary calls.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);

// Copies string |id| (at most maxCount - 1 characters, zero-terminated) and returns its length;
// 0 when the string or the module is missing. maxCount 0: *(LPCWSTR*)buffer receives a pointer
// to the module's own read-only text (not zero-terminated) and its length is returned.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int maxCount);
// A bitmap object of the file that bitmaps.txt gives for |name| (an integer id); null with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Icon |name| (an integer id) of the library: the picture that bitmaps.txt gives for it, as a
// bitmap of the graphics stand-in (drawn in captions and icon controls; freed with DestroyIcon).
// Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);

namespace platform::ui {

class ResourceModule : public KernelObject {
 public:
  // Reads the library folder |folder|; nullopt-like failure through |error|.
  static std::shared_ptr<ResourceModule> Load(const std::filesystem::path& folder,
                                              std::string& error);

  const std::u16string& Name() const { return m_name; }
  // The library's data folder: menus and accelerators are read from it when asked for, and
  // resources of other types are files in it (<type>/<name>).
  const std::filesystem::path& Folder() const { return m_folder; }
  const std::u16string* FindString(UINT id) const;
  const DialogTemplate* FindDialog(int id) const;
  // The ids of every dialog template, ascending.
  std::vector<int> DialogIds() const;
  std::optional<std::filesystem::path> FindBitmapFile(int id) const;
  // The id of the first string equal to |text|.
  std::optional<UINT> FindStringId(std::u16string_view text) const;

 private:
  std::u16string m_name;
  std::filesystem::path m_folder;
  std::map<UINT, std::u16string> m_strings;
  std::map<int, DialogTemplate> m_dialogs;
  std::map<int, std::filesystem::path> m_bitmaps;

  friend class ResourceParser;
};

// The bytes and size of a loaded bitmap, and the file they came from (for drawing it with the
// graphics stand-in); width and height are 0 when the file is not a BMP.
class BitmapObject : public KernelObject {
 public:
  std::filesystem::path file;
  std::vector<unsigned char> bytes;
  int width = 0;
  int height = 0;
};

std::shared_ptr<ResourceModule> FindResourceModule(HINSTANCE instance);
// The id of a string equal to |text| in any loaded library (message-box records use it).
std::optional<UINT> FindLoadedStringId(std::u16string_view text);
void AddResourceSearchFolder(const std::filesystem::path& folder);

namespace detail {
// The lines of a library file (CR LF or LF), and one line split into blank-separated tokens, a
// token in double quotes holding blanks and \" \\ \n escapes; false for an unclosed quote.
std::vector<std::string> ReadResourceLines(const std::filesystem::path& file);
bool TokenizeResourceLine(const std::string& line, std::vector<std::string>& tokens);
}  // namespace detail

}  // namespace platform::ui
