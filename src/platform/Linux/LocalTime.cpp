/*
 * Breaks a time down into local calendar fields and formats such fields as text. The current time
 * takes the same path through at() as a given one, and the text functions read nothing but the
 * fields passed in.
 */
#include "platform/Linux/LocalTime.h"

#include <cstdio>

namespace TUL::LocalTime {

namespace {
const char* const weekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* weekdayName(int weekday) {
    return weekday >= 0 && weekday < 7 ? weekdayNames[weekday] : "???";
}
const char* monthName(int month) {
    return month >= 0 && month < 12 ? monthNames[month] : "???";
}
} // namespace

Fields at(std::time_t when) {
    Fields fields;
    std::tm local{};
    // On failure the caller gets the defaults of Fields: midnight on 1 January 1970.
    if (!::localtime_r(&when, &local)) return fields;
    // tm_year counts from 1900, so 124 becomes 2024; tm_mon already starts at 0, as Fields does.
    fields.year = local.tm_year + 1900;
    fields.month = local.tm_mon;
    fields.day = local.tm_mday;
    fields.hour = local.tm_hour;
    fields.minute = local.tm_min;
    fields.second = local.tm_sec;
    fields.weekday = local.tm_wday;
    return fields;
}

Fields now() {
    return at(std::time(nullptr));
}

std::string asctimeText(const Fields& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %s%3d %02d:%02d:%02d %d", weekdayName(t.weekday), monthName(t.month),
                  t.day, t.hour, t.minute, t.second, t.year);
    return text;
}

std::string timeStampText(const Fields& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%s-%02d-%02d%02d%02d", t.year, monthName(t.month), t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string clockText(const Fields& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

} // namespace TUL::LocalTime
