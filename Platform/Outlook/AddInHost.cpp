// The host's add-in installer, loader and user-interface loop.
#include "Platform/Outlook/AddInHost.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "Platform/Com/ComServer.h"
#include "Platform/Com/Guid.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/UserInput.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"

namespace platform::outlook {
namespace fs = std::filesystem;
using AddInDesignerObjects::_IDTExtensibility2;
using AddInDesignerObjects::IID__IDTExtensibility2;

namespace {

constexpr char16_t kExplorerWindowClass[] = u"rctrl_renwnd32";
// Both low bits must be set for loading at start-up: StartupAddIns uses this as a mask, so 3 and
// 19 pass while 2, which has only one of the two bits, does not.
constexpr DWORD kLoadAtStartup = 3;

// The cast keeps the eight hex digits of a failure code, which is negative as an HRESULT; with
// "0x" and the terminator that takes 11 of the 16 characters.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }

// The text of value |name| (null: the default value) of |key|; empty when missing.
std::u16string ReadText(HKEY key, const char16_t* subKey, const char16_t* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(key, subKey, 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
  // Room for 1024 units. A longer value makes the query fail and so reads as empty, just like a
  // missing one.
  char16_t buffer[1024];
  DWORD size = sizeof buffer, type = 0;
  LONG result =
      RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS || type != REG_SZ) return {};
  // The size is in bytes and counts a stored terminator: "ab" comes back as 6 bytes, so 3 units,
  // and the loop below trims it to 2.
  std::u16string text(buffer, size / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// The names of the subkeys of |root|\|path|, in order; empty when the key is missing.
std::vector<std::u16string> SubKeys(HKEY root, const char16_t* path) {
  std::vector<std::u16string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char16_t name[256];
  for (DWORD index = 0;; ++index) {
    // Has to be set again for each subkey, because the call replaces the buffer's capacity with
    // the length of the name it returned.
    DWORD size = 256;
    if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

// The version-independent ProgIDs (else the ProgIDs) of the classes whose InprocServer32 is
// |file|, with their class names.
std::vector<std::pair<std::u16string, std::u16string>> ClassesOf(const fs::path& file) {
  std::error_code ec;
  // Both sides of the comparison are made canonical, so a relative path given by the user still
  // matches the full path a server registered. The error_code overload reports failure without
  // throwing.
  fs::path wanted = fs::weakly_canonical(file, ec);
  std::vector<std::pair<std::u16string, std::u16string>> found;
  for (const std::u16string& clsid : SubKeys(HKEY_CLASSES_ROOT, u"CLSID")) {
    std::u16string key = u"CLSID\\" + clsid;
    std::u16string server =
        ReadText(HKEY_CLASSES_ROOT, (key + u"\\InprocServer32").c_str(), nullptr);
    // A class without an in-process server is passed over before its path is resolved.
    if (server.empty() || fs::weakly_canonical(ToFsPath(server), ec) != wanted) continue;
    std::u16string progId =
        ReadText(HKEY_CLASSES_ROOT, (key + u"\\VersionIndependentProgID").c_str(), nullptr);
    if (progId.empty()) progId = ReadText(HKEY_CLASSES_ROOT, (key + u"\\ProgID").c_str(), nullptr);
    // The add-in list is keyed by ProgID, so a class that has neither form of it cannot be listed.
    // The class name may be empty.
    if (!progId.empty())
      found.emplace_back(progId, ReadText(HKEY_CLASSES_ROOT, key.c_str(), nullptr));
  }
  return found;
}

// Creates the add-in's key or opens the existing one, so installing again overwrites the three
// values. After the first failed write the rest are skipped and the result is false; values
// already written stay.
bool WriteAddInEntry(const std::u16string& progId, const std::u16string& friendlyName) {
  std::u16string keyPath = std::u16string(kAddInListKey) + u"\\" + progId;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  DWORD behavior = kLoadAtStartup;
  bool ok =
      RegSetValueExW(key, u"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&behavior),
                     sizeof behavior) == ERROR_SUCCESS;
  for (const char16_t* name : {u"FriendlyName", u"Description"}) {
    // The byte count includes the terminator: a name of 3 units is stored as (3 + 1) * 2 = 8
    // bytes.
    ok = ok &&
         RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(friendlyName.c_str()),
                        static_cast<DWORD>((friendlyName.size() + 1) * 2)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

// The ProgIDs of the add-in list whose LoadBehavior asks for loading at start-up, in the list's
// order.
std::vector<std::u16string> StartupAddIns() {
  std::vector<std::u16string> progIds;
  for (const std::u16string& progId : SubKeys(HKEY_CURRENT_USER, kAddInListKey)) {
    std::u16string key = std::u16string(kAddInListKey) + u"\\" + progId;
    HKEY entry = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &entry) != ERROR_SUCCESS)
      continue;
    // Room for a single DWORD; an entry whose LoadBehavior is missing or larger makes the query
    // fail and is not loaded.
    DWORD behavior = 0, bytes = sizeof behavior;
    LONG result = RegQueryValueExW(entry, u"LoadBehavior", nullptr, nullptr,
                                   reinterpret_cast<LPBYTE>(&behavior), &bytes);
    RegCloseKey(entry);
    if (result == ERROR_SUCCESS && (behavior & kLoadAtStartup) == kLoadAtStartup)
      progIds.push_back(progId);
  }
  return progIds;
}

}  // namespace

// Accepts plain decimal digits only. The digit check turns away "-1", which from_chars alone would
// take, and from_chars turns away numbers too large for a long. "18" gives 18, an empty text gives
// nothing.
std::optional<long> PowerEventCode(const std::string& text) {
  long code = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return code;
}

// Parses the whole script before anything is performed, so one bad line means that no step runs.
// `error` is set only when nothing is returned.
std::optional<std::vector<HostStep>> ReadHostScript(const fs::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "The script " + file.string() + " cannot be read.";
    return std::nullopt;
  }
  std::vector<HostStep> steps;
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file in place; with it, "close" would not be
    // recognised.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // Only a space ends the word, not a tab. Without a space, find gives npos and substr stops at
    // the end of the line.
    std::string word = line.substr(start, line.find(' ', start) - start);
    // Just one separating space is dropped: "press  Send" has the rest " Send", leading space
    // included. Trailing spaces are kept too, and they count when a caption is looked up.
    std::string rest =
        line.size() > start + word.size() + 1 ? line.substr(start + word.size() + 1) : "";
    HostStep step;
    if (word == "press" && !rest.empty()) {
      step.kind = HostStep::Kind::Press;
      step.text = Utf8ToUtf16(rest);
    } else if (word == "type") {
      // Unlike press, type may have no text; it then sets the search box to an empty string.
      step.kind = HostStep::Kind::Type;
      step.text = Utf8ToUtf16(rest);
    } else if (word == "enter" && rest.empty()) {
      step.kind = HostStep::Kind::Enter;
    } else if (word == "close" && rest.empty()) {
      step.kind = HostStep::Kind::CloseExplorer;
    } else if (word == "power" && PowerEventCode(rest)) {
      step.kind = HostStep::Kind::PowerBroadcast;
      step.value = *PowerEventCode(rest);
    } else if (word == "active" && rest.empty()) {
      step.kind = HostStep::Kind::UserActive;
    } else {
      error = "The script line \"" + line + "\" is not a step (press, type, close, power, active).";
      return std::nullopt;
    }
    steps.push_back(step);
  }
  return steps;
}

AddInHost::AddInHost(std::ostream& out, std::ostream& err)
    : m_out(out),
      m_err(err),
      m_boxWatch(std::make_unique<platform::ui::MessageBoxWatch>(
          [this](const platform::ui::ShownMessageBox& box) { ShowMessageBox(box); })) {}

// The watch outlives Shutdown so that message boxes shown while add-ins disconnect are still
// reported. It goes before the members are destroyed, because its callback uses this object's
// error stream and lock.
AddInHost::~AddInHost() {
  Shutdown();
  m_boxWatch.reset();
}

void AddInHost::Say(const std::string& line) { m_out << line << "\n" << std::flush; }

// The lock keeps lines whole when several threads complain at once.
void AddInHost::Complain(const std::string& line) {
  std::lock_guard lock(m_errMutex);
  m_err << "tamber-mailhost: " << line << "\n" << std::flush;
}

void AddInHost::ShowMessageBox(const platform::ui::ShownMessageBox& box) {
  // The icon is a multi-bit field, not a flag: MB_ICONWARNING (0x30) contains the bit of
  // MB_ICONERROR (0x10), so the field is masked and compared as a whole.
  const bool isError = (box.type & MB_ICONMASK) == MB_ICONERROR;
  if (isError) ++m_errorBoxes;
  Complain(std::string(isError ? "Error message box" : "Message box") + " \"" +
           Utf16ToUtf8(box.caption) + "\": " + Utf16ToUtf8(box.text));
}

int AddInHost::Install(const fs::path& file, std::ostream& out, std::ostream& err) {
  std::u16string path = FromFsPath(file).GetString();
  HRESULT hr = CallServerExport(path, "DllRegisterServer");
  if (FAILED(hr)) {
    err << "tamber-mailhost: " << LastActivationProblem() << " (" << Hex(hr) << ")\n";
    return 1;
  }
  // Works only after registration, since the classes are found through the registry keys the
  // server has just written.
  auto classes = ClassesOf(file);
  if (classes.empty()) {
    err << "tamber-mailhost: " << file.string() << " registered no class of its own.\n";
    return 1;
  }
  for (const auto& [progId, name] : classes) {
    if (!WriteAddInEntry(progId, name)) {
      err << "tamber-mailhost: The add-in list entry of " << Narrow(progId)
          << " could not be written.\n";
      return 1;
    }
    out << "Installed the add-in " << Narrow(progId) << " from " << file.string()
        << "; it loads at start-up.\n";
  }
  return 0;
}

int AddInHost::Uninstall(const fs::path& file, std::ostream& out, std::ostream& err) {
  // Has to come before the server unregisters, which removes the very keys that ClassesOf
  // searches. If unregistering fails, the add-in list is left as it was.
  auto classes = ClassesOf(file);
  std::u16string path = FromFsPath(file).GetString();
  HRESULT hr = CallServerExport(path, "DllUnregisterServer");
  if (FAILED(hr)) {
    err << "tamber-mailhost: " << LastActivationProblem() << " (" << Hex(hr) << ")\n";
    return 1;
  }
  for (const auto& [progId, name] : classes) {
    std::u16string keyPath = std::u16string(kAddInListKey) + u"\\" + progId;
    RegDeleteTreeW(HKEY_CURRENT_USER, keyPath.c_str());
    out << "Uninstalled the add-in " << Narrow(progId) << ".\n";
  }
  return 0;
}

HRESULT AddInHost::Start(const fs::path& profile) {
  HRESULT hr = Application::Start(profile, m_application);
  if (FAILED(hr)) {
    Complain("The profile at " + profile.string() + " could not be opened (" + Hex(hr) + ").");
    return hr;
  }
  m_explorer = m_application->ActiveExplorer();
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = kExplorerWindowClass;
  // The class must be registered before CreateWindowExW can find it by name.
  RegisterClassExW(&wc);
  m_explorerWindow = CreateWindowExW(0, kExplorerWindowClass, u"Inbox - Tamber Mail", 0, 0, 0, 800,
                                     600, nullptr, nullptr, nullptr, nullptr);
  m_explorer->SetWindow(m_explorerWindow);
  // Starting the mail client is the user's last input so far.
  NoteUserInput();
  Say("Opened the profile at " + profile.string() + ".");
  return S_OK;
}

// Creates the add-in and takes it through its start-up calls. It joins m_addIns only once
// OnConnection has succeeded, so DisconnectAddIns never calls an add-in that did not connect.
HRESULT AddInHost::LoadAddIn(const std::u16string& progId) {
  std::string name = Narrow(progId);
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  void* object = nullptr;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__IDTExtensibility2, &object);
  if (FAILED(hr)) {
    Complain("The add-in " + name + " was not loaded: " + LastActivationProblem() + " (" + Hex(hr) +
             ")");
    return hr;
  }
  ComPtr<_IDTExtensibility2> addIn(static_cast<_IDTExtensibility2*>(object));
  // Looked up only to name the library in the message below; activation has already happened.
  std::u16string server = ReadText(
      HKEY_CLASSES_ROOT, (u"CLSID\\" + FormatGuid(clsid) + u"\\InprocServer32").c_str(), nullptr);
  Say("Loaded the add-in " + name + " " + Narrow(FormatGuid(clsid)) + " from " + Narrow(server) +
      ".");
  hr = addIn->OnConnection(m_application.get(), AddInDesignerObjects::ext_cm_Startup, nullptr,
                           nullptr);
  if (FAILED(hr)) {
    Complain("The add-in " + name + " did not connect (" + Hex(hr) + "); it was unloaded.");
    // The reference has to go first: a library with live objects refuses to be unloaded.
    addIn.Reset();
    CoFreeUnusedLibraries();
    return hr;
  }
  // The results of these two calls are not looked at; once connected, the add-in stays loaded
  // whatever they return.
  addIn->OnAddInsUpdate(nullptr);
  addIn->OnStartupComplete(nullptr);
  m_addIns.push_back({progId, addIn});
  Say("Connected the add-in " + name + ".");
  return hr;
}

// An add-in that fails is reported by LoadAddIn and does not keep the others from loading. The
// result counts all connected add-ins, including any that were loaded before this call.
int AddInHost::LoadAddIns() {
  auto progIds = StartupAddIns();
  if (progIds.empty()) Say("No add-in is installed to load at start-up.");
  for (const auto& progId : progIds) LoadAddIn(progId);
  return static_cast<int>(m_addIns.size());
}

// Handles at most one waiting message without blocking; false means the queue was empty.
bool AddInHost::PumpOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// Only `stop` ends this loop; a WM_QUIT is dispatched like any other message. The thread sleeps
// only when the queue is empty, so a busy queue is drained without delay.
void AddInHost::PumpUntil(const std::function<bool()>& stop, unsigned pollMs) {
  while (!stop()) {
    if (!PumpOne()) std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    ShowToolbarChanges();
  }
}

void AddInHost::WatchToolbars(bool on) {
  m_watchToolbars = on;
  // The present state is the baseline, so only later changes are printed. Before Start there is no
  // explorer and the baseline is empty, which makes every toolbar line show up as new.
  m_toolbarLines = DescribeToolbars();
}

void AddInHost::ShowToolbarChanges(bool now) {
  if (!m_watchToolbars) return;
  const auto time = std::chrono::steady_clock::now();
  // Describing the toolbars on every turn of the pump would be wasteful, so a look 120 ms after
  // the last one is skipped unless `now` is set.
  if (!now && time - m_toolbarLook < std::chrono::milliseconds(200)) return;
  m_toolbarLook = time;
  std::vector<std::string> lines = DescribeToolbars();
  for (const std::string& line : lines) {
    // Lines are compared as whole texts wherever they stand: a changed line is printed as new,
    // while a removed or moved one prints nothing.
    if (std::find(m_toolbarLines.begin(), m_toolbarLines.end(), line) == m_toolbarLines.end()) {
      m_out << "Toolbar now: " << line << "\n" << std::flush;
    }
  }
  m_toolbarLines = std::move(lines);
}

void AddInHost::PumpUntilIdle(const std::function<bool()>& stop) {
  // Idle: nothing waiting for this thread and no add-in thread at work, seen twice in a row so
  // that a message posted by a thread just before it ended is not missed.
  int quiet = 0;
  // Two quiet looks in a row end the wait. A message or a busy thread between them sets the count
  // back to 0, so 1, 0, 1, 2 is a possible course.
  while (quiet < 2) {
    if (stop && stop()) return;
    ShowToolbarChanges();
    if (PumpOne()) {
      quiet = 0;
      continue;
    }
    if (BusyThreadCount() == 0) {
      ++quiet;
    } else {
      quiet = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Forced, because a change within 200 ms of the last look would otherwise go unprinted.
  ShowToolbarChanges(true);
}

// Carries out one script step. False means that it could not be done, and the missing or disabled
// control has been reported.
bool AddInHost::Perform(const HostStep& step) {
  switch (step.kind) {
    case HostStep::Kind::Press: {
      std::string caption = Narrow(step.text);
      auto found = m_explorer->Bars().FindControl(step.text);
      Office::MsoControlType type = Office::msoControlButton;
      // The lookup goes by caption alone, so the type is checked as well: a search box with that
      // caption cannot be pressed.
      if (found) found->control->get_Type(&type);
      if (!found || type != Office::msoControlButton) {
        Complain("There is no button \"" + caption + "\" on the toolbars.");
        return false;
      }
      if (!found->usable) {
        Complain("The button \"" + caption + "\" is not enabled.");
        return false;
      }
      // Noted before Execute, so that code run by the click already sees the user as active.
      NoteUserInput();
      Say("Pressed \"" + caption + "\".");
      // A click on the bar takes the keyboard focus from the search box to the explorer.
      SetFocus(m_explorerWindow);
      // Comes after the focus change, so that text still being typed in the search box is taken
      // over before the button's handler runs.
      found->control->Execute();
      return true;
    }
    case HostStep::Kind::Type: {
      auto found = m_explorer->Bars().FindEditBox();
      if (!found || !found->usable) {
        Complain("There is no search box to type into.");
        return false;
      }
      if (found->window != nullptr) {
        // Into the box's window, as a user types: the box takes it when Enter or leaving ends the
        // typing.
        SetFocus(found->window);
        SetWindowTextW(found->window, step.text.c_str());
      } else {
        // The caller owns a BSTR passed as an input argument, so it is freed here after the call.
        BSTR text = SysAllocStringLen(step.text.data(), static_cast<UINT>(step.text.size()));
        static_cast<Office::_CommandBarComboBox*>(found->control.get())->put_Text(text);
        SysFreeString(text);
      }
      NoteUserInput();
      Say("Typed \"" + Narrow(step.text) + "\" into the search box.");
      return true;
    }
    case HostStep::Kind::Enter: {
      auto found = m_explorer->Bars().FindEditBox();
      // Unlike typing, Enter needs a real window, since the key press is delivered as a window
      // message.
      if (!found || !found->usable || found->window == nullptr) {
        Complain("There is no search box to press Enter in.");
        return false;
      }
      SetFocus(found->window);
      // Through the window's current procedure, so that a subclass hears the key first.
      SendMessageW(found->window, WM_KEYDOWN, VK_RETURN, 0);
      NoteUserInput();
      Say("Pressed Enter in the search box.");
      return true;
    }
    case HostStep::Kind::CloseExplorer:
      Say("Closing the explorer.");
      m_explorer->Close();
      return true;
    case HostStep::Kind::PowerBroadcast:
      // As the system does: every top-level window of the user-interface thread hears it.
      for (HWND window : WindowTable::Instance().WindowsOfThread(GetCurrentThreadId())) {
        // Child windows are left out. The message is posted, not sent, so nothing reacts until the
        // queue is next pumped, after this step has returned.
        if (GetParent(window) == nullptr)
          PostMessageW(window, WM_POWERBROADCAST, static_cast<WPARAM>(step.value), 0);
      }
      Say("Sent the power event " + std::to_string(step.value) + ".");
      return true;
    case HostStep::Kind::UserActive:
      NoteUserInput();
      return true;
  }
  return false;
}

std::vector<std::string> AddInHost::DescribeToolbars() {
  if (!m_explorer) return {};
  return m_explorer->Bars().Describe();
}

// Goes through the add-ins in the reverse of their connection order. OnBeginShutdown is called
// only when the host itself is ending, and always before OnDisconnection.
void AddInHost::DisconnectAddIns(AddInDesignerObjects::ext_DisconnectMode mode) {
  if (m_addIns.empty()) return;
  for (auto it = m_addIns.rbegin(); it != m_addIns.rend(); ++it) {
    if (mode == AddInDesignerObjects::ext_dm_HostShutdown) it->object->OnBeginShutdown(nullptr);
    it->object->OnDisconnection(mode, nullptr);
    // Every reference must be gone before CoFreeUnusedLibraries below, or the add-in's library
    // stays loaded.
    it->object.Reset();
    Say("Disconnected the add-in " + Narrow(it->progId) + ".");
  }
  m_addIns.clear();
  CoFreeUnusedLibraries();
  Say("Unloaded the add-in libraries.");
}

// Does nothing before a successful Start or on a second call, so it may be called directly and
// again by the destructor. The flag is set first, so a call arriving during the shutdown returns
// at once.
void AddInHost::Shutdown() {
  if (m_shutDown || !m_application) return;
  m_shutDown = true;
  // A close step in the script may have closed it already. Otherwise it closes here, while the
  // add-ins are still connected.
  if (!m_explorer->IsClosed()) {
    Say("Closing the explorer.");
    m_explorer->Close();
  }
  // The add-ins go first, while the window, the explorer and the application they were given still
  // exist.
  DisconnectAddIns(AddInDesignerObjects::ext_dm_HostShutdown);
  if (m_explorerWindow) DestroyWindow(m_explorerWindow);
  m_explorerWindow = nullptr;
  m_explorer.Reset();
  m_application.Reset();
  Say("The mail client has ended.");
}

}  // namespace platform::outlook
