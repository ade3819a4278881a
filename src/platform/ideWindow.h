// The development environment's window as the compiler reaches it: the look-up of a top-level
// window by class and title, and the synchronous delivery of a copy-data message (WM_COPYDATA)
// whose record the caller has built. This host has no window system, so no window is found and
// nothing can be delivered; callers take their "no window" paths.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace cvx::platform {

using windowHandle = std::uintptr_t;
constexpr windowHandle noWindow = 0;

// The top-level window of that class and title; noWindow when there is none.
windowHandle findWindow(std::u16string_view className, std::u16string_view title);

// Sends a copy-data message to the window and waits until it is handled; returns the window's
// answer, 0 when nothing handled it.
std::intptr_t sendCopyData(windowHandle window, std::span<const std::uint8_t> record);

} // namespace cvx::platform
