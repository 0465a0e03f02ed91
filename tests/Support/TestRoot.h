// A private, fresh per-user root for one test: TAMBER_ROOT points at it while the object lives, so
// the registry stand-in, special folders, temporary and runtime folders all land under it and no
// test touches $HOME. The folder is removed when the object goes.
#pragma once

#include <filesystem>

namespace tamber::test {

class TestRoot {
 public:
  TestRoot();
  ~TestRoot();
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::filesystem::path& path() const { return m_root; }

 private:
  std::filesystem::path m_root;
  std::string m_previous;
  bool m_hadPrevious = false;
};

// The folder of the project's own test fixtures (tests/fixtures).
std::filesystem::path FixturesDir();

}  // namespace tamber::test
