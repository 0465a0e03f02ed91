// The mail client with the add-in loaded from its shared library, for the tests of the toolbar's
// commands and the search box: a profile, option files with logging on, a program folder of the
// test's own (the install path in the registry) holding the help file and a stand-in of the tray
// program, and a stand-in of the desktop's opener. Both stand-ins record what they were given.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "Common/Options/COptions.h"
#include "Platform/Outlook/AddInHost.h"
#include "tests/Support/TestRoot.h"

namespace addin::test {

class CommandsHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path ProductFolder() const;
  std::filesystem::path CustomOptionsFile() const {
    return ProductFolder() / "Data/cusoptions.xml";
  }
  std::filesystem::path SearchFile() const { return ProductFolder() / "Server/Search.xml"; }
  std::filesystem::path ProgramFolder() const { return m_root.path() / "Program"; }
  std::filesystem::path TrayRecord() const { return m_root.path() / "tray.txt"; }
  std::filesystem::path OpenerRecord() const { return m_root.path() / "opened.txt"; }

  // Option files of a user who has run the add-in before.
  void SaveOptions(const std::function<void(COptions&)>& change = [](COptions&) {});
  COptions LoadedOptions() const;
  // Starts the client, loads the add-in and waits for its start-up to end.
  void StartClient();
  bool Press(const char16_t* caption);
  bool Type(const char16_t* text);
  bool Enter();
  // The toolbar line of the control whose caption is |caption| (quoted), or empty.
  std::string ToolbarLine(const std::string& caption) const;
  std::string Log() const;

  tamber::test::TestRoot m_root;
  std::ostringstream m_out, m_err;
  std::filesystem::path m_profile;
  std::unique_ptr<platform::outlook::AddInHost> m_host;
};

}  // namespace addin::test
