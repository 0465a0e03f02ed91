/*
 * Reads one line of standard input as UTF-16, prompting and hiding the typed text only when the
 * input is a terminal.
 */
#include "Platform/Win32/ConsoleSecret.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "Platform/Win32/TextConversion.h"

namespace platform {
namespace {

// Turns the terminal's echo off for its lifetime.
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
    termios quiet = m_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed before the switch. When either terminal call fails,
    // m_active stays false and the destructor restores nothing.
    m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (m_active) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios m_saved{};
  bool m_active = false;
};

}  // namespace

bool ReadSecretLine(const std::u16string& prompt, std::u16string& line) {
  line.clear();
  std::string text;
  if (::isatty(STDIN_FILENO)) {
    std::fputs(Utf16ToUtf8(prompt).c_str(), stderr);
    std::fflush(stderr);
    bool read = false;
    {
      EchoOff quiet;
      read = static_cast<bool>(std::getline(std::cin, text));
    }
    // The user's own Enter was not echoed, so the cursor is moved on here.
    std::fputs("\n", stderr);
    if (!read) return false;
  } else if (!std::getline(std::cin, text)) {
    return false;
  }
  // getline removes only the line feed, so a CR LF line still ends in CR.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  line = Utf8ToUtf16(text);
  return true;
}

}  // namespace platform
