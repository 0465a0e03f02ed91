/*
 * Runs a test body in place or, for root, in a forked child whose exit code carries the outcome: 0
 * passed, 1 test failures, 2 privileges not dropped, 77 program unreachable. Ownership of the root
 * folder changes before the fork and goes back once the child is reaped.
 */
#include "tests/Support/Unprivileged.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

// The child's exit code when it cannot reach the test program as the unprivileged user.
constexpr int kUnreachable = 77;

void Own(const fs::path& root, uid_t uid, gid_t gid) {
  std::error_code error;
  // lchown changes a symbolic link itself, so a link out of the root leaves its target's owner
  // alone.
  if (::lchown(root.c_str(), uid, gid) != 0) ADD_FAILURE() << "cannot hand over " << root;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (::lchown(it->path().c_str(), uid, gid) != 0) ADD_FAILURE() << "cannot hand over " << *it;
  }
}

}  // namespace

void AsUnprivilegedUser(const fs::path& root, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to run as";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  Own(root, uid, gid);
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The groups must go first, because after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || ::access(program.c_str(), R_OK | X_OK) != 0) ::_exit(kUnreachable);
    body();
    // _exit does not flush stdio, so the failure messages are written out here.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  Own(root, 0, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kUnreachable) {
    GTEST_SKIP() << "the unprivileged user cannot reach the test program";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (its messages are above)";
}

}  // namespace tamber::test
