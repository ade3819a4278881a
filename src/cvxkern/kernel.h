// The kernel's public interface: include this to use the collected heap, raise and trap run-time
// errors, use backtrack points, start and run goals, profile memory and calls, and reach the
// system wrappers. Namespace cvx::kernel; exported to generated code by decorated name.
#pragma once

#include "cvxkern/callProfiler.h"
#include "cvxkern/engine.h"
#include "cvxkern/errors.h"
#include "cvxkern/exportTable.h"
#include "cvxkern/heap.h"
#include "cvxkern/kernelTypes.h"
#include "cvxkern/lineLookup.h"
#include "cvxkern/memoryProfiler.h"
#include "cvxkern/osWrappers.h"
#include "cvxkern/startup.h"
