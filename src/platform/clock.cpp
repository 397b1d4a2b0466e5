/*
 * Fills DateTime from the system's local time, undoing the offsets of std::tm, and computes
 * weekdays by arithmetic alone.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <ctime>

namespace qb {

DateTime DateTimeFrom(const std::tm& tm, int hundredths) {
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.weekday = tm.tm_wday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.hundredths = hundredths;
  return d;
}

DateTime SystemNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  return DateTimeFrom(tm, static_cast<int>(tv.tv_usec / 10000));
}

int WeekdayOf(int year, int month, int day) {
  // Sakamoto's method.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, putting the leap day last. 1 March 2024:
  // 2024+506-20+5+2+1 = 2518, and 2518 % 7 = 5, Friday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

}  // namespace qb
