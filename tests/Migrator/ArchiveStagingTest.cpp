// The staging folder of a conversion: what a run cut short at each step leaves, and that the next
// run can always take it up again.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "Migrator/ArchiveStaging.h"
#include "tests/Support/TestRoot.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

// The names of the entries removed from one folder while the object lives, in the order the
// system removed them.
class RemovalRecorder {
 public:
  explicit RemovalRecorder(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(m_fd, 0);
    EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_DELETE), 0) << folder;
  }
  ~RemovalRecorder() { close(m_fd); }
  RemovalRecorder(const RemovalRecorder&) = delete;
  RemovalRecorder& operator=(const RemovalRecorder&) = delete;

  // The removals so far; each event is queued when its entry goes, so nothing is waited for.
  std::vector<std::string> Removed() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (const char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if ((event->mask & IN_DELETE) && event->len > 0) m_removed.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return m_removed;
  }

 private:
  int m_fd;
  std::vector<std::string> m_removed;
};

std::vector<std::string> EntryNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ArchiveStagingTest : public ::testing::Test {
 protected:
  // Makes the staging folder as a run does and writes into it as a run does; the mark's name is
  // the one entry of the folder before that.
  void PrepareAndWrite(CArchiveStaging& staging) {
    ASSERT_EQ(staging.Prepare(), CArchiveStaging::Prepared::Ready);
    ASSERT_EQ(EntryNames(stagingFolder).size(), 1u);
    mark = EntryNames(stagingFolder).front();
    fs::create_directories(stagingFolder / "Data");
    std::ofstream(stagingFolder / "Data" / "1") << "rows";
    for (int i = 0; i < 16; ++i) std::ofstream(stagingFolder / ("index." + std::to_string(i))) << i;
  }

  TestRoot root;
  const fs::path target = root.path() / "new archive";
  const fs::path stagingFolder = root.path() / "new archive.converting";
  std::string mark;
};

// Removing a staging folder (a failed run's, or a killed run's by the next run) takes the mark out
// last: a kill half-way leaves a marked folder, which the next run may remove, never an unmarked
// one that it would have to refuse as someone else's.
TEST_F(ArchiveStagingTest, RemovingAStagingFolderTakesItsMarkLast) {
  struct Case {
    const char* what;
    std::function<void(CArchiveStaging&)> remove;
  };
  const std::vector<Case> cases = {
      {"a failed run discards its folder", [](CArchiveStaging& made) { made.Discard(); }},
      {"the next run removes a killed run's folder",
       [this](CArchiveStaging&) {
         CArchiveStaging next(CString(target.u16string()));
         EXPECT_EQ(next.Prepare(), CArchiveStaging::Prepared::Ready);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stagingFolder);
    CArchiveStaging staging(CString(target.u16string()));
    PrepareAndWrite(staging);
    std::vector<std::string> entries = EntryNames(stagingFolder);
    RemovalRecorder recorder(stagingFolder);

    c.remove(staging);

    std::vector<std::string> removed = recorder.Removed();
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed.back(), mark);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, entries) << "every entry went, each once";
  }
}

// A publication whose rename is refused leaves the staging folder as it was, mark and all: the
// next run takes it for the converter's and starts afresh, and the target stays as it was.
TEST_F(ArchiveStagingTest, APublicationRefusedAtTheRenameLeavesTheStagingFolderMarked) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int reason;  // the system's error number the reason is the text of
  };
  const std::vector<Case> cases = {
      {"the target is a file", [this] { std::ofstream(target) << "mine"; }, ENOTDIR},
      {"the target holds the user's file",
       [this] {
         fs::create_directories(target);
         std::ofstream(target / "keep.txt") << "mine";
       },
       ENOTEMPTY},
      {"the target is a link in a loop",
       [this] {
         fs::create_symlink("loop", target);
         fs::create_symlink("new archive", root.path() / "loop");
       },
       ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    fs::remove_all(stagingFolder);
    fs::remove_all(root.path() / "loop");
    c.arrange();
    const fs::file_type targetType = fs::symlink_status(target).type();
    CArchiveStaging staging(CString(target.u16string()));
    PrepareAndWrite(staging);

    EXPECT_FALSE(staging.Publish());

    EXPECT_EQ(staging.Problem().str(),
              CString::FromUtf8(std::generic_category().message(c.reason)).str());
    EXPECT_EQ(fs::symlink_status(target).type(), targetType) << "the target stays as it was";
    EXPECT_TRUE(fs::exists(stagingFolder / mark));
    CArchiveStaging next(CString(target.u16string()));
    EXPECT_EQ(next.Prepare(), CArchiveStaging::Prepared::Ready);
    EXPECT_EQ(EntryNames(stagingFolder), std::vector<std::string>{mark}) << "made afresh";
  }
}

}  // namespace
}  // namespace tamber::test
