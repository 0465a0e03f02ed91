// An install folder for the tray program's tests under the test root, named in the registry as
// the install path: the programs linked in from the build (or a recording stand-in for the
// launcher), and the application configuration file as asked for (naming a theme file that is
// installed only when asked for).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamber::test {

class TrayInstall {
 public:
  enum class Launcher { Real, Recorder, None };
  // Installed encrypted as the product installs it, missing, or a file that does not decrypt.
  enum class Configuration { Installed, Missing, Undecryptable };
  TrayInstall(const std::filesystem::path& root, Launcher launcher,
              Configuration configuration = Configuration::Installed);

  const std::filesystem::path& folder() const { return m_folder; }
  std::filesystem::path trayProgram() const { return m_folder / "TamberSearchforArchive"; }
  // The theme file the configuration names, with the children |colors| of its "Colors" element
  // and the about box's header picture of the build; answers that picture's path.
  std::filesystem::path InstallTheme(const std::string& colors) const;
  // The starts of the recording launcher, one line each.
  std::vector<std::string> LauncherStarts() const;
  // "<application data>/Brindlewick/Tamber Archive for Outlook 2/Server/<name>" as bytes.
  static std::string ServerFile(const std::filesystem::path& root, const std::string& name);

 private:
  std::filesystem::path m_folder;
};

// Waits up to |seconds| for |pid| to end: its exit code, or -1 (the child is then killed).
int WaitChildFor(pid_t pid, int seconds);

}  // namespace tamber::test
