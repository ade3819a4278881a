// Pointer-validity tests in the manner of the original platform: the memory is touched inside a
// guarded call, so a fault only answers "not accessible". Needs the calling thread's block.
#pragma once

#include <cstddef>
#include <string_view>

namespace cvx::platform {

// True when every byte of [address, address + size) can be read. Size 0 is always readable.
bool isReadable(const void* address, std::size_t size);
// True when every byte can be read and written (each touched page is rewritten with its value).
bool isWritable(void* address, std::size_t size);
// True when the zero-terminated text (at most maximumUnits units of unitSize bytes) is readable.
bool isReadableText(const void* text, std::size_t unitSize, std::size_t maximumUnits);
// The nearest page at or below the one that holds `address` (at most `maximumPages` pages) whose
// first bytes are `prefix`, in memory mapped apart from the program and its shared objects:
// nullptr when a page of theirs, an unreadable page, page 0 or the limit comes first. The walk is
// one guarded run, however many pages it reads.
const void* nearestPageStartingWith(const void* address, std::string_view prefix, std::size_t maximumPages);

} // namespace cvx::platform
