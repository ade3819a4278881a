// Turns a Linux fault signal into the exception record of the original platform. Under user-mode
// emulation the trap number of the signal context is not available, so the kind is decided from
// the signal, its si_code, the page-fault error code, the x87 status and the instruction bytes at
// and before the faulting instruction.
#pragma once

#include "platform/i386/structuredExceptions.h"
#include "platform/i386/threadBlock.h"

#include <signal.h>

namespace cvx::platform {

void classifySignal(int signal, const siginfo_t& info, std::uint32_t pageFaultErrorCode,
                    const Context& context, const ThreadBlock& block, ExceptionRecord& record);

} // namespace cvx::platform
