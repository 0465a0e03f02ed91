// Conversions of CTime and COleDateTime.
#include "Platform/AFX/CTime.h"

#include <cmath>
#include <mutex>

namespace {
constexpr double kSecondsPerDay = 86400.0;
// Days from 1899-12-30 (automation day 0) to 1970-01-01.
constexpr double kOleDaysTo1970 = 25569.0;
std::mutex g_localtimeMutex;  // guards the C library's shared localtime buffer
}  // namespace

CTime::CTime(const FILETIME& fileTime) {
  ULONGLONG ticks = platform::FileTimeToTicks(fileTime);
  if (ticks >= platform::kFileTimeUnixEpoch) {
    m_time = static_cast<std::time_t>((ticks - platform::kFileTimeUnixEpoch) / 10000000ULL);
  }
}

std::optional<std::tm> CTime::GetLocalTm() const {
  std::lock_guard lock(g_localtimeMutex);
  std::tm result{};
  if (::localtime_r(&m_time, &result) == nullptr) return std::nullopt;
  return result;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // timegm reads the fields as they are, without a time zone: the date stays "local as stored".
  std::time_t seconds = ::timegm(&fields);
  m_dt = static_cast<double>(seconds) / kSecondsPerDay + kOleDaysTo1970;
  m_status = valid;
}

std::optional<std::tm> COleDateTime::GetTm() const {
  if (m_status != valid || !std::isfinite(m_dt)) return std::nullopt;
  double seconds = std::round((m_dt - kOleDaysTo1970) * kSecondsPerDay);
  if (std::fabs(seconds) > 3.0e11) return std::nullopt;
  auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (::gmtime_r(&time, &fields) == nullptr) return std::nullopt;
  return fields;
}
