// The library's numbering of message boxes (icon, buttons, default button, suspend kind), of
// their answers, and of drive types, mapped to and from the native values.
#pragma once

#include "guiError.h"

#include <cstdint>

namespace cvx::gui {

struct messageBoxFlags {
  guiError error; // 6010 with the text naming the first number outside its table
  std::uint32_t flags = 0;
};

messageBoxFlags messageBoxStyle(std::int32_t icon, std::int32_t buttons, std::int32_t defaultButton,
                                std::int32_t suspendKind);

// The position (1-3) of the pressed button for the native answer; unknown answers pass through.
std::int32_t messageBoxResult(std::int32_t nativeAnswer, std::int32_t buttons);

inline constexpr std::uint32_t mbNoteFlags = 0x2040;  // MB_TASKMODAL | MB_ICONINFORMATION
inline constexpr std::uint32_t mbErrorFlags = 0x2010; // MB_TASKMODAL | MB_ICONERROR

// Native drive type (GetDriveType) -> 0 unknown, 1 no such drive, 4 remote, 2 any other.
std::int32_t driveTypeFromNative(std::uint32_t nativeType);

} // namespace cvx::gui
