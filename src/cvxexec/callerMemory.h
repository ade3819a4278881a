// Checks of the memory a program hands to a kernel32 service: a buffer must be reachable in full
// (a null pointer with a count, a range that wraps round or touches an unmapped page is not), and
// a name must be a zero-terminated UTF-16 text of reachable memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvx::exec {

bool isCallerReadable(const void* buffer, std::uint64_t size);
bool isCallerWritable(void* buffer, std::uint64_t size);
// The text, or nothing when it is null, unreachable or longer than `maximumUnits` units.
std::optional<std::u16string_view> callerText(const char16_t* text, std::size_t maximumUnits);
std::optional<std::string_view> callerText(const char* text, std::size_t maximumUnits);

} // namespace cvx::exec
