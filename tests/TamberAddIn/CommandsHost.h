// The mail client with the add-in loaded from its shared library (AddInHostFixture), for the
// tests of the toolbar's commands and the search box, with a program folder of the test's own
// (the install path in the registry) holding the help file and a stand-in of the tray program,
// and a stand-in of the desktop's opener. Both stand-ins record what they were given.
#pragma once

#include <filesystem>
#include <string>

#include "tests/TamberAddIn/AddInHostFixture.h"

namespace addin::test {

class CommandsHostTest : public tamber::test::AddInHostFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path SearchFile() const { return ProductFolder() / "Server/Search.xml"; }
  std::filesystem::path ProgramFolder() const { return m_root.path() / "Program"; }
  std::filesystem::path TrayRecord() const { return m_root.path() / "tray.txt"; }
  std::filesystem::path OpenerRecord() const { return m_root.path() / "opened.txt"; }

  bool Press(const char16_t* caption);
  bool Type(const char16_t* text);
  bool Enter();
  // The toolbar line of the control whose caption is |caption| (quoted), or empty.
  std::string ToolbarLine(const std::string& caption) const;
};

}  // namespace addin::test
