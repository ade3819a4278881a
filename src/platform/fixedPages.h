// Zeroed, readable and writable pages at a wanted address, for the program loader that maps an
// image at its preferred base: the pages are given only when the whole range is free there.
#pragma once

#include <cstddef>

namespace cvx::platform {

// `bytes` (a multiple of the page size) at exactly `address`, or nullptr when that range is not
// free (the caller then maps elsewhere and relocates).
void* commitPagesAt(void* address, std::size_t bytes);

} // namespace cvx::platform
