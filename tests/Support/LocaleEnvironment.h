// The user's locale and time zone for one test: sets LC_ALL and TZ (or only LC_ALL, keeping the
// zone), and puts back what the locale and time-zone variables held before.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace tamber::test {

class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* locale, const char* zone) : LocaleEnvironment(locale) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  explicit LocaleEnvironment(const char* locale) {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "TZ"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
    ::setenv("LC_ALL", locale, 1);
  }
  ~LocaleEnvironment() {
    for (const auto& saved : m_saved) {
      if (saved.had) {
        ::setenv(saved.name, saved.value.c_str(), 1);
      } else {
        ::unsetenv(saved.name);
      }
    }
    ::tzset();
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> m_saved;
};

}  // namespace tamber::test
