// Changing the protection of pages, standing in for VirtualProtect. Protections use the original
// platform's values: 0x01 no access, 0x02 read, 0x04 read-write, 0x10 execute, 0x20 execute-read,
// 0x40 execute-read-write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cvx::platform {

inline constexpr std::uint32_t kPageExecuteReadWrite = 0x40;

// Sets the protection of the pages covering [address, address + size); *previous receives the
// protection of the first page. False (with the system error set) when the system refuses.
bool protectPages(void* address, std::size_t size, std::uint32_t protection, std::uint32_t* previous);

} // namespace cvx::platform
