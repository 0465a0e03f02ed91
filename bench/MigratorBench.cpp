// Conversion throughput: rows per second converting a 10,000-row version-1 archive (messages of
// about 6 KB with a body to index, three numbered files, not secured), printed with the peak
// resident set size. Runs in a private folder of its own (TAMBER_ROOT), removed at the end.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Common/Options/COptions.h"
#include "Migrator/ConversionRun.h"
#include "Platform/Win32/WinUser.h"
#include "tests/Migrator/TestMail.h"
#include "tests/Support/Archive1Builder.h"

namespace {

constexpr int kRows = 10000;

// Lets the conversion run unattended: messages go to standard output and a password request is
// answered with cancel, so nothing waits for a user.
class QuietHost : public CConversionHost {
 public:
  void ReportProgress(UINT) override {}
  void HideProgress() override {}
  void ShowMessage(UINT nTextId) override { std::printf("message %u\n", nTextId); }
  INT_PTR AskPassword(const CString&, const CString&, ULONGLONG, CString&) override {
    return IDCANCEL;
  }
};

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tamber-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string; that
  // same string is the folder's path afterwards.
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path root = pattern;
  // Set before the builder, the options and the run are created, so that they all start with the
  // private root.
  setenv("TAMBER_ROOT", root.c_str(), 1);
  const std::filesystem::path v1 = root / "v1" / "HOST" / "user";
  const std::filesystem::path target = root / "new";
  {
    tamber::test::Archive1Builder builder(v1);
    builder.BeginBatch();
    for (int i = 0; i < kRows; ++i) {
      tamber::test::TestMail mail;
      mail.subject = u"Report " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
      mail.body.reserve(4000);
      // 500 words of six characters make 3,000, within the 4,000 reserved. Row 0 starts "worda
      // wordb", row 1 "wordb wordc"; the pattern repeats after 26 rows.
      for (int w = 0; w < 500; ++w) {
        mail.body += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + (i + w) % 26)) + u" ";
      }
      tamber::test::Archive1Message row;
      // Integer division splits the rows into three consecutive blocks: i = 3333 gives 1 + 9999 /
      // 10000 = 1, i = 3334 gives 2 and i = 6667 gives 3.
      row.database = 1 + i * 3 / kRows;
      row.subject = mail.subject;
      row.msg = tamber::test::MakeMsgBytes(mail);
      builder.Add(row);
    }
    builder.EndBatch();
  }
  QuietHost host;
  COptions options;
  CConversionRun run(host, CString(v1.u16string()), CString(target.u16string()), options);
  // Started after the archive is built and the run constructed, so the rate covers ReadAllArchived
  // alone.
  const auto start = std::chrono::steady_clock::now();
  const int result = run.ReadAllArchived();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  // The peak is that of the whole process, building the source archive included. Linux reports
  // ru_maxrss in KiB, hence the division by 1024.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("result %d, %d rows converted in %.1f s: %.0f rows/s, peak RSS %ld MiB\n", result,
              run.ConvertedRows(), seconds, run.ConvertedRows() / seconds, usage.ru_maxrss / 1024);
  std::filesystem::remove_all(root);
  return result == 1 ? 0 : 1;
}
