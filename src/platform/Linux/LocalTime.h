#pragma once
// The local time in the fixed English forms the log and the time stamps
// use, whatever the process's locale.
#include <ctime>
#include <string>

namespace TUL::LocalTime {

struct Fields {
    int year = 1970;   // e.g. 2024
    int month = 0;     // 0 = January
    int day = 1;       // 1..31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;   // 0 = Sunday
};

Fields at(std::time_t when);
Fields now();

// "Thu Jan  1 00:00:00 1970": the C library's asctime form without its line break.
std::string asctimeText(const Fields& time);
// "1970-Jan-01-000000".
std::string timeStampText(const Fields& time);
// "00:00:00".
std::string clockText(const Fields& time);

} // namespace TUL::LocalTime
