// The loader's observers of the threads a program starts: each gets told on the thread right after
// the thread got its block and right before the block is released (thread-local storage copies,
// DLL entries with the thread reasons). Observers are called in the order they were added.
#pragma once

#include "platform/i386/threadBlock.h"

namespace cvx::exec {

using threadObserver = void (*)(platform::ThreadBlock& thread);
void addThreadObservers(threadObserver attached, threadObserver detaching);

} // namespace cvx::exec
