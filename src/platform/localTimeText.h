// Times as people read them: a file time (100-nanosecond steps since 1601-01-01 UTC) in the
// machine's local time zone as "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <cstdint>
#include <string>

namespace cvx::platform {

// The local time of the file time, "yyyy-MM-dd HH:mm:ss" (19 characters).
std::u16string localTimeText(std::uint64_t fileTime);

} // namespace cvx::platform
