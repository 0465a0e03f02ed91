/*
 * Builds a throwaway install folder for tests of the tray program and offers the helpers that
 * observe the result. The constructor creates the folder first, links or writes the programs and
 * configuration into it, and finally records it in the registry. XML goes through one routine that
 * leaves just the encrypted form on disk. The folder also carries information back: the recording
 * launcher appends to a text file there, which a later call reads as the list of starts.
 */
#include "tests/TamberSearchforArchive/TrayInstall.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "Common/Options/ProductSecrets.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Registry.h"
#include "tests/Support/ChildProcess.h"

namespace tamber::test {
namespace {

constexpr const char16_t* kAppPathsKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2";

void StoreText(HKEY key, const char16_t* name, const std::filesystem::path& value) {
  // The size passed below is in bytes and includes the terminating null: a two-character path is
  // stored as (2 + 1) * 2 = 6 bytes.
  std::u16string text = platform::FromFsPath(value).GetString();
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// The install folder ("Path") and the program file (the key's default value), as installed.
void StoreInstallPath(const std::filesystem::path& folder, const std::filesystem::path& program) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  StoreText(key, u"Path", folder);
  StoreText(key, u"", program);
  RegCloseKey(key);
}

// Installs |text| as the encrypted "<name>.tenc"; only the encrypted form is installed.
void InstallEncrypted(const std::filesystem::path& folder, const std::string& name,
                      const std::string& text) {
  std::filesystem::path plain = folder / name;
  // The stream is a temporary, so the file is flushed and closed at the semicolon, before the
  // encryption reads it.
  std::ofstream(plain) << text;
  bwenc_file_encrypt(platform::FromFsPath(plain).GetString(),
                     platform::FromFsPath(folder / (name + ".tenc")).GetString(), 32,
                     CProductSecrets::GetConfigFilesPassword().GetString());
  std::filesystem::remove(plain);
}

void InstallConfiguration(const std::filesystem::path& folder) {
  InstallEncrypted(folder, "Config_Search.xml",
                   "<?xml version=\"1.0\"?><Config><AppConfig>"
                   "<ProductName>Tamber Search for Archive</ProductName>"
                   "<HelpFile>TamberSearch.chm</HelpFile>"
                   "<URL_LINKS_MANAGER>https://links.example/go</URL_LINKS_MANAGER>"
                   "<LinkSourceID>7</LinkSourceID>"
                   "<ThemeFileName>TamberSearchTheme.xml</ThemeFileName>"
                   "</AppConfig></Config>");
}

}  // namespace

TrayInstall::TrayInstall(const std::filesystem::path& root, Launcher launcher,
                         Configuration configuration)
    : m_folder(root / "install") {
  std::filesystem::create_directories(m_folder);
  // The tray program's own resources, for the program run inside the test.
  platform::ui::AddResourceSearchFolder(TAMBER_BIN_DIR);
  std::filesystem::path bin = TAMBER_BIN_DIR;
  std::filesystem::create_symlink(bin / "TamberSearchforArchive", trayProgram());
  if (launcher == Launcher::Real) {
    std::filesystem::create_symlink(bin / "TamberSearchDealer", m_folder / "TamberSearchDealer");
  } else if (launcher == Launcher::Recorder) {
    // Each run appends one line, so two starts give two lines. The stream creates the file without
    // execute permission, hence the chmod. The path stands in single quotes, so spaces in it do no
    // harm.
    std::filesystem::path script = m_folder / "TamberSearchDealer";
    std::ofstream(script) << "#!/bin/sh\necho started >> '" << (m_folder / "starts.txt").string()
                          << "'\n";
    ::chmod(script.c_str(), 0700);
  }
  // Missing matches neither test, which leaves the folder without a configuration file.
  if (configuration == Configuration::Installed) InstallConfiguration(m_folder);
  if (configuration == Configuration::Undecryptable) {
    // Plain XML under the encrypted name: the file exists, but was never encrypted.
    std::ofstream(m_folder / "Config_Search.xml.tenc") << "<Config><AppConfig/></Config>";
  }
  // The key does not depend on the root, so a later install in the same registry replaces this
  // one.
  StoreInstallPath(m_folder, trayProgram());
}

// Works once per install, as creating the link throws when the name exists. The colors are
// inserted unescaped and must be well-formed XML.
std::filesystem::path TrayInstall::InstallTheme(const std::string& colors) const {
  std::filesystem::create_symlink(std::filesystem::path(TAMBER_BIN_DIR) / "AboutHeader.png",
                                  m_folder / "AboutHeader.png");
  // This name must match ThemeFileName in InstallConfiguration.
  InstallEncrypted(m_folder, "TamberSearchTheme.xml",
                   "<Theme><Bitmaps><AboutHeader>AboutHeader.png</AboutHeader></Bitmaps>"
                   "<Colors>" +
                       colors + "</Colors></Theme>");
  return m_folder / "AboutHeader.png";
}

std::vector<std::string> TrayInstall::LauncherStarts() const {
  std::vector<std::string> lines;
  // Without a start there is no file, and the result is empty.
  std::ifstream in(m_folder / "starts.txt");
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string TrayInstall::ServerFile(const std::filesystem::path& root, const std::string& name) {
  // A file that cannot be opened yields an empty string. Binary mode keeps line ends as written.
  std::ifstream in(root / "AppData" / "Roaming" / "Brindlewick" / "Tamber Archive for Outlook 2" /
                       "Server" / name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int WaitChildFor(pid_t pid, int seconds) {
  // Twenty polls of 50 ms make a second, so 30 seconds allow 600 polls.
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    // WNOHANG gives 0 while the child runs. A match also reaps it, so the same pid must not be
    // waited for again.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // Death by a signal gives -1 too, just like a timeout; real exit codes are never negative.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace tamber::test
