// The conversion fixture.
#include "tests/Migrator/ConversionFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Migrator/ConversionRun.h"
#include "Platform/Win32/WinUser.h"

namespace tamber::test {

// Builds a version-1 archive row by row, runs one conversion over it and hands back the result,
// counts and problem texts. Rows enter through AddMail, and Convert finishes the builder before
// the run opens the files. During the run the host logs each password prompt and answers it from a
// queue. The free functions alter database files and take byte snapshots for before-and-after
// comparisons.
INT_PTR RecordingHost::AskPassword(const CString& strUserName, const CString& strHint,
                                   ULONGLONG ullDateOfChange, CString& strPassword) {
  prompts.push_back({strUserName.str(), strHint.str(), ullDateOfChange});
  // The hook runs before the queue is checked, so it can still add the answer to this very prompt.
  if (onPrompt) onPrompt();
  if (answers.empty()) return IDCANCEL;
  Answer answer = answers.front();
  answers.pop_front();
  if (answer.button == IDOK) strPassword = CString(answer.password);
  return answer.button;
}

ConversionFixture::ConversionFixture()
    : v1Root(root.path() / "v1" / "HOST" / "user"), target(root.path() / "new archive") {}

Archive1Builder& ConversionFixture::Builder() {
  if (!m_builder) m_builder = std::make_unique<Archive1Builder>(v1Root);
  return *m_builder;
}

std::int64_t ConversionFixture::AddMail(int database, const TestMail& mail, Archive1Message row) {
  row.database = database;
  row.subject = mail.subject;
  row.body = mail.body;
  row.msg = MakeMsgBytes(mail);
  row.hasAttachments = row.hasAttachments || !mail.attachments.empty();
  return Builder().Add(row);
}

RunOutcome ConversionFixture::Convert() {
  // Tests that damage the files have already called Finish() themselves, so a repeated call must
  // leave their changes alone.
  if (m_builder) m_builder->Finish();
  CConversionRun run(host, CString(v1Root.u16string()), CString(target.u16string()), options);
  RunOutcome outcome;
  outcome.result = run.ReadAllArchived();
  outcome.converted = run.ConvertedRows();
  outcome.failed = run.FailedRows();
  outcome.unreadFiles = run.UnreadFiles();
  outcome.problemPath = run.ProblemPath().str();
  outcome.problemReason = run.ProblemReason().str();
  return outcome;
}

void ExecOnDatabase(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The text belongs to the connection, so it is copied before the close.
    const std::string error = db ? sqlite3_errmsg(db) : "open failed";
    sqlite3_close(db);
    throw std::runtime_error(error);
  }
  sqlite3_close(db);
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A stream that failed to open equals the end iterator at once, which gives the empty result.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::map<std::filesystem::path, std::vector<std::uint8_t>> FilesUnder(
    const std::filesystem::path& folder) {
  std::map<std::filesystem::path, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders are skipped, so an added empty folder does not show in a comparison.
    if (entry.is_regular_file()) files[entry.path()] = FileBytes(entry.path());
  }
  return files;
}

}  // namespace tamber::test
