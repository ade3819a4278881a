// Marks memory that regions gave back as unaddressable for the address sanitizer, and addressable
// again when it is handed out; nothing in other builds.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CVX_POISON(address, bytes) ASAN_POISON_MEMORY_REGION(address, bytes)
#define CVX_UNPOISON(address, bytes) ASAN_UNPOISON_MEMORY_REGION(address, bytes)
#else
#define CVX_POISON(address, bytes) ((void)(address), (void)(bytes))
#define CVX_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif
