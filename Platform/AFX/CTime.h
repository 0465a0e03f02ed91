// Stands in for MFC's CTime (a time_t, seconds since 1970 UTC) and COleDateTime (an automation
// date: days since 1899-12-30 as a double, in local time), with the members the system calls:
// their value and their broken-down local time. Formatting is the callers' own.
#pragma once

#include <ctime>
#include <optional>

#include "Platform/Win32/Time.h"

class CTime {
 public:
  CTime() = default;
  explicit CTime(std::time_t time) : m_time(time) {}
  // A FILETIME (UTC); 0 when it does not fit a time_t.
  explicit CTime(const FILETIME& fileTime);

  std::time_t GetTime() const { return m_time; }
  // The local time; nullopt when the C library cannot convert it.
  std::optional<std::tm> GetLocalTm() const;

 private:
  std::time_t m_time = 0;
};

using DATE = double;

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTime() = default;
  explicit COleDateTime(DATE date) : m_dt(date), m_status(valid) {}
  COleDateTime(int year, int month, int day, int hour, int minute, int second);

  DATE m_dt = 0;
  DateTimeStatus m_status = valid;

  // The date's fields (local time as stored); nullopt for an invalid date.
  std::optional<std::tm> GetTm() const;
};
