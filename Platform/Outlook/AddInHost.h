// The mail client's side of COM add-ins, as the host program (tamber-mailhost) plays it:
//   - installing: the add-in library registers itself (DllRegisterServer) and the installer
//     writes the client's add-in list entry HKCU\Software\Microsoft\Office\Outlook\Addins\<ProgID>
//     (LoadBehavior 3, "load at start-up"); uninstalling undoes both;
//   - running: the profile is opened, the explorer gets its window on the calling thread (the
//     user-interface thread), every add-in of the list that loads at start-up is created through
//     its ProgID -> CLSID -> InprocServer32 and connected (OnConnection, OnAddInsUpdate,
//     OnStartupComplete); the user-interface loop runs; the scripted user presses buttons by
//     caption (which takes the keyboard focus from the search box), types into the search box and
//     presses Enter there, closes the explorer, sends power broadcasts; shutting
//     down closes the explorer (its Close event), then OnBeginShutdown, OnDisconnection, release
//     and unloading of the libraries.
// Everything runs on the thread that created the host; the add-in's own threads are waited for
// through the platform's busy-thread count. Lines for the user go to |out|, problems to |err|.
// Every message box an add-in raises while the host lives is shown on |err| with its title and
// text (from whichever thread raised it), as the client would put it in front of its user; boxes
// with the error icon are counted.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Outlook/AddInDesigner.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Ui/MessageBoxWatch.h"

namespace platform::outlook {

// The client's registry key of its add-in list (under HKEY_CURRENT_USER).
inline constexpr char16_t kAddInListKey[] = u"Software\\Microsoft\\Office\\Outlook\\Addins";

// One step of the scripted user.
struct HostStep {
  enum class Kind { Press, Type, Enter, CloseExplorer, PowerBroadcast, UserActive };
  Kind kind = Kind::Press;
  std::u16string text;  // the caption to press, the text to type
  long value = 0;       // the power event code
};

// The code of a power step ("power 4", "--power 4"): decimal digits that a long holds; nullopt
// for anything else.
std::optional<long> PowerEventCode(const std::string& text);

// Reads "press CAPTION", "type TEXT", "enter", "close", "power CODE" and "active" lines ('#'
// comments);
// nullopt with the bad line in |error|.
std::optional<std::vector<HostStep>> ReadHostScript(const std::filesystem::path& file,
                                                    std::string& error);

class AddInHost {
 public:
  AddInHost(std::ostream& out, std::ostream& err);
  ~AddInHost();  // shuts down what is still running
  AddInHost(const AddInHost&) = delete;
  AddInHost& operator=(const AddInHost&) = delete;

  // Registers the library at |file| and lists the ProgIDs it registered as add-ins that load at
  // start-up. 0 done, 1 failed (said on |err|).
  static int Install(const std::filesystem::path& file, std::ostream& out, std::ostream& err);
  // Unregisters the library and removes its add-in list entries.
  static int Uninstall(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

  // Opens the profile and the explorer (with its window on this thread). FAILED on a profile
  // that does not open (said on |err|).
  HRESULT Start(const std::filesystem::path& profile);
  // Loads and connects every add-in of the list that loads at start-up; returns how many are
  // connected. Each load or connection that fails is said on |err| and the add-in released.
  int LoadAddIns();
  // Loads and connects one add-in by ProgID; the connection's result (or the load failure).
  HRESULT LoadAddIn(const std::u16string& progId);

  // Runs the user-interface loop until the queue is empty and no add-in thread is busy, or until
  // |stop| (when given) says so: an add-in thread may stay busy for long (an archiving run), and
  // a caller that must end meanwhile (a signal) does not wait for it.
  void PumpUntilIdle(const std::function<bool()>& stop = {});
  // Runs the user-interface loop until |stop| says so (checked after every message and at least
  // every |pollMs| milliseconds).
  void PumpUntil(const std::function<bool()>& stop, unsigned pollMs = 50);
  // One step of the scripted user; false (said on |err|) when it could not be done, e.g. a
  // button that is not there or not enabled.
  bool Perform(const HostStep& step);

  // The toolbar lines a user would see now.
  std::vector<std::string> DescribeToolbars();
  // While on, the loops above say on |out| each toolbar line that changed (a button's new
  // caption, say the Status button's during a run), at most five times a second, so that a long
  // run on a terminal is not silent.
  void WatchToolbars(bool on);
  // Disconnects every connected add-in (last loaded first) with |mode|; at host shutdown
  // OnBeginShutdown comes first. The add-ins are released and their libraries unloaded.
  void DisconnectAddIns(AddInDesignerObjects::ext_DisconnectMode mode);
  // Closes the explorer (once), then disconnects the add-ins for the host's shutdown.
  void Shutdown();

  Application* application() const { return m_application.get(); }
  Explorer* explorer() const { return m_explorer.get(); }
  HWND ExplorerWindow() const { return m_explorerWindow; }
  // The connected add-ins, in load order.
  size_t ConnectedCount() const { return m_addIns.size(); }
  // How many message boxes with the error icon were shown so far.
  int ErrorBoxesShown() const { return m_errorBoxes; }

 private:
  struct LoadedAddIn {
    std::u16string progId;
    ComPtr<AddInDesignerObjects::_IDTExtensibility2> object;
  };
  // Dispatches one waiting message; false when none was waiting.
  bool PumpOne();
  void Say(const std::string& line);
  // One line on |err|; any thread.
  void Complain(const std::string& line);
  void ShowMessageBox(const platform::ui::ShownMessageBox& box);
  // Says the toolbar lines that changed since the last look, when watching; without |now| only
  // when the last look is 200 ms old.
  void ShowToolbarChanges(bool now = false);

  std::ostream& m_out;
  std::ostream& m_err;
  ComPtr<Application> m_application;
  ComPtr<Explorer> m_explorer;
  HWND m_explorerWindow = nullptr;
  std::vector<LoadedAddIn> m_addIns;
  bool m_shutDown = false;
  std::mutex m_errMutex;  // guards m_err: message boxes come from the add-in's threads too
  std::atomic<int> m_errorBoxes{0};
  bool m_watchToolbars = false;
  std::vector<std::string> m_toolbarLines;
  std::chrono::steady_clock::time_point m_toolbarLook{};
  // Last: it may call ShowMessageBox until it is gone.
  std::unique_ptr<platform::ui::MessageBoxWatch> m_boxWatch;
};

}  // namespace platform::outlook
