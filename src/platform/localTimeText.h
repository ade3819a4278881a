// Times as people read them, in the machine's local time zone: the calendar fields of a moment,
// and a file time (100-nanosecond steps since 1601-01-01 UTC) as "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace cvx::platform {

// The calendar fields of `time` (seconds since 1970-01-01 UTC) in the local time zone.
std::tm localCalendarTime(std::time_t time);

// The local time of the file time, "yyyy-MM-dd HH:mm:ss" (19 characters).
std::u16string localTimeText(std::uint64_t fileTime);

} // namespace cvx::platform
