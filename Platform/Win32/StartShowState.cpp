/*
 * Passes a show state between programs through one environment variable: one function parses it,
 * and the other copies the environment for a child with the variable replaced or dropped.
 */
#include "Platform/Win32/StartShowState.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {
namespace {
constexpr std::string_view kVariable = "TAMBER_SHOW_STATE";
}  // namespace

int StartShowState() {
  const char* value = std::getenv(std::string(kVariable).c_str());
  if (value == nullptr || *value == 0) return kShowDefault;
  char* end = nullptr;
  const long state = std::strtol(value, &end, 10);
  // The whole text must be a number from 0 to 10, so "3" gives 3, while "3x", "-1" and "11" give
  // kShowDefault.
  return *end == 0 && state >= 0 && state <= kShowDefault ? static_cast<int>(state) : kShowDefault;
}

std::vector<std::string> EnvironmentWithShowState(int showState) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Checking for '=' right after the name spares longer names that merely begin with it.
    if (text.size() > kVariable.size() && text.starts_with(kVariable) &&
        text[kVariable.size()] == '=') {
      continue;
    }
    environment.emplace_back(text);
  }
  if (showState >= 0) {
    environment.push_back(std::string(kVariable) + "=" + std::to_string(showState));
  }
  return environment;
}

}  // namespace platform
