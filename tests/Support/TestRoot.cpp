/*
 * Creates a uniquely named temporary folder, points TAMBER_ROOT at it, and undoes both on
 * destruction.
 */
#include "tests/Support/TestRoot.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tamber::test {

TestRoot::TestRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tamber-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for the test root");
  m_root = pattern;
  if (const char* previous = std::getenv("TAMBER_ROOT")) {
    m_previous = previous;
    m_hadPrevious = true;
  }
  setenv("TAMBER_ROOT", m_root.c_str(), 1);
}

TestRoot::~TestRoot() {
  if (m_hadPrevious)
    setenv("TAMBER_ROOT", m_previous.c_str(), 1);
  else
    unsetenv("TAMBER_ROOT");
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path FixturesDir() { return TAMBER_FIXTURES_DIR_PATH; }

}  // namespace tamber::test
