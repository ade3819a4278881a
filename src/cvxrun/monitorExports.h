// The exported monitors (one mutex per monitor, one manual-reset event per guard, entered and
// left around every monitor predicate), dynamic binding by name, and the custom output thread.
// Failing system calls of the monitors raise error 331.
#pragma once

#include "runtimeTypes.h"

#include <functional>
#include <string_view>

namespace cvx::runtime::api {

using MonitorHandle = void*;
using Procedure = std::int32_t(CVX_STDCALL*)();

MonitorHandle CVX_STDCALL createMonitor();
void CVX_STDCALL enterMonitor(MonitorHandle monitor);
void CVX_STDCALL leaveMonitor(MonitorHandle monitor);
// A manual-reset event, signalled when `signalled` is the language's true (2).
MonitorHandle CVX_STDCALL createEntryGuard(std::uint32_t signalled);
void CVX_STDCALL setSignaled(MonitorHandle guard, std::uint32_t signalled);
void CVX_STDCALL enterGuardedMonitor(MonitorHandle monitor, MonitorHandle guard);

// The function of a module by name, also stored through `result`. Modules are known by name in
// any case, with or without ".dll": cvxkern and cvxrun by their export tables, and the images a
// loader registered. An unknown module raises error 15, a missing function error 16.
Procedure CVX_STDCALL LoadProcAddress(const char16_t* moduleName, const char* functionName,
                                      Procedure* result);
// Thread procedure: writes "CustomOutput: thread started..." and the text of the term of the pair
// {type library, term} to the debugger output; returns 0.
std::uint32_t CVX_STDCALL CustomOutputThread(void* typeAndTerm);

} // namespace cvx::runtime::api

namespace cvx::runtime {

// Makes a loaded image known to LoadProcAddress under its module name.
using ExportFinder = std::function<const void*(std::string_view decoratedName)>;
void registerLoadedModule(std::u16string_view moduleName, ExportFinder finder);
// Loads a module LoadProcAddress does not know yet, by its name, and registers it; false when
// there is none of that name. A program loader sets it.
using ModuleLoader = std::function<bool(std::u16string_view moduleName)>;
void setModuleLoader(ModuleLoader loader);

} // namespace cvx::runtime
