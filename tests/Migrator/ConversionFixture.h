// A version-1 archive in a private test root, a conversion host that records what the user
// would have seen and answers password prompts from a list, and the run over them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/Options/COptions.h"
#include "Migrator/ConversionHost.h"
#include "tests/Migrator/ConvertedArchive.h"
#include "tests/Migrator/TestMail.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"

namespace tamber::test {

class RecordingHost : public CConversionHost {
 public:
  struct Prompt {
    std::u16string userName, hint;
    unsigned long long date = 0;
  };
  struct Answer {
    INT_PTR button;
    std::u16string password;
  };

  void ReportProgress(UINT nPercent) override { progress.push_back(nPercent); }
  void HideProgress() override { ++hides; }
  void ShowMessage(UINT nTextId) override { messages.push_back(nTextId); }
  INT_PTR AskPassword(const CString& strUserName, const CString& strHint, ULONGLONG ullDateOfChange,
                      CString& strPassword) override;

  std::vector<UINT> progress;
  int hides = 0;
  std::vector<UINT> messages;
  std::vector<Prompt> prompts;
  std::deque<Answer> answers;      // IDCANCEL when none is left
  std::function<void()> onPrompt;  // runs at each prompt, while the run is under way
};

struct RunOutcome {
  int result = 0;
  int converted = 0;
  int failed = 0;
  int unreadFiles = 0;
  std::u16string problemPath;  // the run's ProblemPath() and ProblemReason()
  std::u16string problemReason;
};

class ConversionFixture : public ::testing::Test {
 public:
  ConversionFixture();

  // The builder, made on first use under v1Root.
  Archive1Builder& Builder();
  // Adds a message built from |mail| (its subject also on the row) to database |database|.
  std::int64_t AddMail(int database, const TestMail& mail, Archive1Message row = {});
  // Runs one conversion from v1Root into target with |options|.
  RunOutcome Convert();

  TestRoot root;
  std::filesystem::path v1Root;  // the version-1 archive folder (location\DOMAIN\user)
  std::filesystem::path target;  // the new archive folder
  COptions options;
  RecordingHost host;

 private:
  std::unique_ptr<Archive1Builder> m_builder;
};

// Runs SQL on a version-1 database file (to damage or remove rows as a test needs).
void ExecOnDatabase(const std::filesystem::path& file, const char* sql);
// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file);
// Every file below |folder| with its bytes.
std::map<std::filesystem::path, std::vector<std::uint8_t>> FilesUnder(
    const std::filesystem::path& folder);

}  // namespace tamber::test
