// Whether the process runs only the calling thread, for structures that skip their lock then.
// Inline: it is asked on every insertion into shared tables.
#pragma once

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace cvx::platform {

// True when the process runs no other thread (then the answer cannot change before this thread
// starts one). Where the C library does not tell, the process is taken to run several.
inline bool runsOnlyThisThread() {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded;
#else
  return false;
#endif
}

} // namespace cvx::platform
