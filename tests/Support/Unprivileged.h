// Runs a piece of a test as an ordinary user. Checks of file permissions mean nothing for root, who
// reads and writes through them, and CI runs as root: so when the test runs as root, the body runs
// in a forked child that has dropped to the unprivileged user "nobody", with the test's root folder
// handed over to that user first. As any other user the body simply runs in place.
#pragma once

#include <filesystem>
#include <functional>

namespace tamber::test {

// Runs `body` as an unprivileged user and reports its failures as this test's. `root` (the test's
// TAMBER_ROOT) and everything below it is given to that user before the body runs and given back
// afterwards. The test is skipped when the unprivileged user could not reach this test program's
// folder (a build inside a private home folder).
void AsUnprivilegedUser(const std::filesystem::path& root, const std::function<void()>& body);

}  // namespace tamber::test
