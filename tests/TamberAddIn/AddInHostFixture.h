// The mail client with the add-in installed from its shared library, for the tests that drive it
// as the user and the client do: a profile, the add-in's option files as a user who has run it
// before has them (logging on, since the tests read the add-in's log), the client started with
// its add-ins loaded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Common/Options/COptions.h"
#include "Platform/Outlook/AddInHost.h"
#include "Platform/Win32/MessageClock.h"
#include "tests/Support/TestRoot.h"

namespace tamber::test {

class AddInHostFixture : public ::testing::Test {
 protected:
  // A profile of one store and the add-in installed.
  void SetUp() override;
  // The client closed, the add-in's log in the test's process stopped.
  void TearDown() override;

  std::filesystem::path ProductFolder() const;
  std::filesystem::path CustomOptionsFile() const {
    return ProductFolder() / "Data/cusoptions.xml";
  }
  std::filesystem::path UserOptionsFile() const { return ProductFolder() / "Data/usroptions.vqx"; }
  std::filesystem::path ArchiveFolder() const { return m_root.path() / "Archive"; }

  // Option files of a user who has run the add-in before, with |change| made to them.
  void SaveOptions(const std::function<void(COptions&)>& change = [](COptions&) {});
  COptions LoadedOptions() const;
  // The mail client starts and loads its add-ins; with |settle| it waits for the add-in's
  // start-up to end. What loading the add-in gave.
  HRESULT StartClient(bool settle = true);
  std::string Log() const;

  TestRoot m_root;
  std::ostringstream m_out, m_err;
  std::filesystem::path m_profile;
  std::unique_ptr<platform::outlook::AddInHost> m_host;
};

// The add-in's first-run flag ("FIRST" under the product's key of the user's hive) set to |value|.
void WriteFirstRunFlag(DWORD value);

// The same fixture on a message clock that the test moves by hand (idle times, the add-in's timers).
class ManualClockAddInHostFixture : public AddInHostFixture {
 protected:
  void SetUp() override {
    platform::SetMessageClock(m_clock);
    AddInHostFixture::SetUp();
  }
  void TearDown() override {
    m_host.reset();
    platform::SetMessageClock(nullptr);
    AddInHostFixture::TearDown();
  }

  std::shared_ptr<platform::ManualMessageClock> m_clock =
      std::make_shared<platform::ManualMessageClock>(10'000'000);
};

}  // namespace tamber::test
