// Date and time of day as the program reads them, with the DOS weekday numbering (0 = Sunday).
#pragma once

#include <ctime>

namespace qb {

struct DateTime {
  int year = 2000, month = 1, day = 1, weekday = 6;  // weekday 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The fields of a broken-down time, with hundredths of a second.
DateTime DateTimeFrom(const std::tm& tm, int hundredths);

// The local date and time from the system clock.
DateTime SystemNow();

// Weekday (0 = Sunday) of a date in the Gregorian calendar.
int WeekdayOf(int year, int month, int day);

}  // namespace qb
