// Local time through the C library, which reads the time zone from TZ or the system's setting.
#include "platform/localTimeText.h"

#include <cstdio>
#include <ctime>

namespace cvx::platform {

namespace {

// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t unixEpochAsFileTime = 116444736000000000ull;
constexpr std::uint64_t stepsPerSecond = 10000000ull;

} // namespace

std::tm localCalendarTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

std::u16string localTimeText(std::uint64_t fileTime) {
  const std::int64_t seconds =
      fileTime >= unixEpochAsFileTime
          ? static_cast<std::int64_t>((fileTime - unixEpochAsFileTime) / stepsPerSecond)
          : -static_cast<std::int64_t>((unixEpochAsFileTime - fileTime + stepsPerSecond - 1) /
                                       stepsPerSecond);
  const std::tm local = localCalendarTime(static_cast<std::time_t>(seconds));
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::u16string result;
  for (const char* c = text; *c; ++c) result += static_cast<char16_t>(*c);
  return result;
}

} // namespace cvx::platform
