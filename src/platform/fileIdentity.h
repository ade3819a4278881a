// What the compiler asks of one file besides its content: which file it is (device and inode,
// so that two names of one file are recognised and two different files never taken as one) and
// its properties (creation and last-write times in the Windows file-time unit, and size).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvx::platform {

// The identity of an existing file system object: equal for every name (links, other spellings,
// other relative paths) that reaches the same object.
struct fileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend constexpr bool operator==(const fileIdentity&, const fileIdentity&) = default;
  friend constexpr auto operator<=>(const fileIdentity&, const fileIdentity&) = default;
};

// Times count 100-nanosecond steps since 1601-01-01 UTC, as Windows file times do. The creation
// time is the birth time where the file system keeps one, else the time of the last status change.
struct fileProperties {
  std::uint64_t creationTime = 0;
  std::uint64_t lastWriteTime = 0;
  std::uint64_t size = 0;
  bool isDirectory = false;
  // A plain file with content (not a directory, device, pipe or socket).
  bool isRegularFile = false;
};

// Empty when the compiler-form name reaches nothing.
std::optional<fileIdentity> tryGetFileIdentity(std::u16string_view name);
// Empty when the compiler-form name reaches nothing or its properties cannot be read.
std::optional<fileProperties> tryGetFileProperties(std::u16string_view name);
// As tryGetFileProperties; failure raises fileError (operation "GetFileProperties").
fileProperties getFileProperties(std::u16string_view name);

} // namespace cvx::platform
