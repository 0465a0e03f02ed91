// The log writer. A line is "2026-12-17 10:11:12.345 [tid] <two spaces per scope depth><text>",
// local time, written whole with one append so that lines of threads (and processes sharing the
// file) never interleave. The file is created with mode 0600 and its folder (0700) when missing;
// it is opened on the first line after StartLogging and closed by StopLogging. Control characters
// in a text become spaces, so that outside text (a mail subject) cannot forge log lines. Failures
// to open or write lose the line and never throw: logging must not break the program it watches.
#include "Platform/Logging/BWLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Platform/Win32/FilePath.h"

namespace LOGGER {

namespace {

thread_local int t_depth = 0;

std::string Timestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

std::string FileNameOnly(const char* file) {
  if (!file) return "?";
  std::string_view path(file);
  auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

CBWLog& CBWLog::Instance() {
  static CBWLog log;
  return log;
}

CBWLog::~CBWLog() {
  std::lock_guard lock(m_fileMutex);
  CloseFile();
}

void CBWLog::SetFileName(const char16_t* path) {
  std::lock_guard lock(m_fileMutex);
  CString name(path);
  if (name == m_fileName) return;
  CloseFile();
  m_fileName = name;
}

void CBWLog::SetAdvancedLog(bool advanced) {
  std::lock_guard lock(m_fileMutex);
  m_advanced = advanced;
}

bool CBWLog::IsAdvancedLog() const {
  std::lock_guard lock(m_fileMutex);
  return m_advanced;
}

void CBWLog::StartLogging() {
  std::lock_guard lock(m_fileMutex);
  m_logging = true;
}

void CBWLog::StopLogging() {
  std::lock_guard lock(m_fileMutex);
  m_logging = false;
  CloseFile();
}

bool CBWLog::IsLogging() const {
  std::lock_guard lock(m_fileMutex);
  return m_logging;
}

CString CBWLog::GetFileName() const {
  std::lock_guard lock(m_fileMutex);
  return m_fileName;
}

int CBWLog::ThreadDepth() { return t_depth; }
void CBWLog::EnterScope() { ++t_depth; }
void CBWLog::LeaveScope() {
  if (t_depth > 0) --t_depth;
}

void CBWLog::CloseFile() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool CBWLog::OpenFile() {
  if (m_fd >= 0) return true;
  if (m_fileName.IsEmpty()) return false;
  std::filesystem::path path = platform::ToFsPath(m_fileName.str());
  std::error_code ec;
  if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec)) {
    std::filesystem::create_directories(path.parent_path(), ec);
    // Folders made here hold only logs: private to the user.
    if (!ec) {
      std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
    }
  }
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  return m_fd >= 0;
}

void CBWLog::Append(const std::string& line) {
  std::lock_guard lock(m_fileMutex);
  if (!m_logging || !OpenFile()) return;
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(m_fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // disk full or the file went away: the line is lost
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void CBWLog::WriteLine(const CString& text) {
  try {
    if (!IsLogging()) return;
    std::u16string clean = text.str();
    for (auto& ch : clean) {
      if (ch < 0x20 || ch == 0x7F) ch = u' ';
    }
    std::string line = Timestamp() + " [" + std::to_string(::gettid()) + "] " +
                       std::string(static_cast<std::size_t>(2 * t_depth), ' ') +
                       CString(clean).ToUtf8() + "\n";
    Append(line);
  } catch (...) {
    // Out of memory while building a line: drop it.
  }
}

void CBWLog::WriteCondition(const CString& scope, const CString& condition, int severity,
                            const char* file, int line) {
  try {
    if (!IsLogging()) return;
    CString text;
    text.Format(u"[sev %d] %s: %s (%s:%d)", severity, scope, condition, FileNameOnly(file), line);
    WriteLine(text);
  } catch (...) {
  }
}

}  // namespace LOGGER
