// The run of the mail client with its add-ins, driven by the command line's steps and ended by
// the explorer's close, idleness or a signal.
#include "Platform/Outlook/MailHostRun.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Platform/Outlook/AddInHost.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace {

// SIGINT and SIGTERM are taken by one watcher thread (they are blocked in every other thread),
// so that the user-interface loop ends the run cleanly instead of the process dying. Dialogs that
// are open then (on any thread) end as cancelled, and so do any that open during the shut-down:
// nobody is there to answer them, and a loop held in one would never see the signal.
class SignalWatcher {
 public:
  SignalWatcher() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
    m_thread = std::thread([this] {
      timespec tick{0, 100 * 1000 * 1000};
      while (!m_stop) {
        int signal = sigtimedwait(&m_signals, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM) {
          m_caught = signal;
          platform::ui::EndEveryDialog();
        }
      }
    });
  }
  ~SignalWatcher() {
    m_stop = true;
    m_thread.join();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  int Caught() const { return m_caught; }

 private:
  sigset_t m_signals{}, m_previous{};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_caught{0};
  std::thread m_thread;
};

}  // namespace

int InstallAddInCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  if (args.size() != 1) {
    err << "tamber-mailhost: install-addin needs the add-in's library file.\n";
    return 2;
  }
  return AddInHost::Install(args[0], out, err);
}

int UninstallAddInCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
  if (args.size() != 1) {
    err << "tamber-mailhost: uninstall-addin needs the add-in's library file.\n";
    return 2;
  }
  return AddInHost::Uninstall(args[0], out, err);
}

int RunCommand(const std::filesystem::path& profile, const std::vector<std::string>& args,
               std::ostream& out, std::ostream& err) {
  std::vector<HostStep> steps;
  bool exitWhenIdle = false;
  // On a terminal a person watches: the toolbar's changes are shown as they happen.
  bool showToolbar = isatty(STDOUT_FILENO) != 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    bool hasValue = i + 1 < args.size();
    HostStep step;
    if (option == "--exit-when-idle") {
      exitWhenIdle = true;
      continue;
    } else if (option == "--show-toolbar") {
      showToolbar = true;
      continue;
    } else if (option == "--close") {
      step.kind = HostStep::Kind::CloseExplorer;
    } else if (option == "--active") {
      step.kind = HostStep::Kind::UserActive;
    } else if (option == "--enter") {
      step.kind = HostStep::Kind::Enter;
    } else if ((option == "--press" || option == "--type") && hasValue) {
      step.kind = option == "--press" ? HostStep::Kind::Press : HostStep::Kind::Type;
      step.text = Utf8ToUtf16(args[++i]);
    } else if (option == "--power" && hasValue && PowerEventCode(args[i + 1])) {
      step.kind = HostStep::Kind::PowerBroadcast;
      step.value = *PowerEventCode(args[++i]);
    } else if (option == "--script" && hasValue) {
      std::string error;
      auto read = ReadHostScript(args[++i], error);
      if (!read) {
        err << "tamber-mailhost: " << error << "\n";
        return 2;
      }
      steps.insert(steps.end(), read->begin(), read->end());
      continue;
    } else {
      err << "tamber-mailhost: \"" << option
          << "\" is not an option of run (or lacks its value).\n";
      return 2;
    }
    steps.push_back(step);
  }

  SignalWatcher signals;
  // A signal ends the run at once, not when the add-in is idle again: the shut-down below closes
  // the explorer, which asks an archiving run under way to stop at its next message.
  const auto signalled = [&] { return signals.Caught() != 0; };
  AddInHost host(out, err);
  if (FAILED(host.Start(profile))) return 1;
  host.LoadAddIns();
  host.PumpUntilIdle(signalled);
  for (const std::string& line : host.DescribeToolbars()) out << line << "\n";
  out << std::flush;
  host.WatchToolbars(showToolbar);
  int failures = 0;
  for (const HostStep& step : steps) {
    if (signalled() || host.explorer()->IsClosed()) break;
    if (!host.Perform(step)) ++failures;
    host.PumpUntilIdle(signalled);
  }
  if (!exitWhenIdle) host.PumpUntil([&] { return signalled() || host.explorer()->IsClosed(); });
  if (int signal = signals.Caught())
    out << "Received " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << "; shutting down.\n";
  host.Shutdown();
  if (failures) return 1;
  // The user was shown an error: a script or a shell that ran the client must learn it too.
  return host.ErrorBoxesShown() ? 3 : 0;
}

}  // namespace platform::outlook
