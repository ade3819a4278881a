// The object-file names of the functions that the language's built-in predicates are bound to:
// the compiler writes them into the declarations of its built-in scope, and the kernel's and the
// run time's export tables export their functions under exactly these names, so that a compiled
// program's imports bind. One place, so that the three can never disagree.
#pragma once

#include <cstddef>

namespace cvx::runtime::linkNames {

// Kernel: the engine's entries in the compiled-predicate convention.
inline constexpr char runFail[] = "?Run_Fail@Kernel@CVX@@YAXXZ";
inline constexpr char succeedRavave[] = "?Succeed_Ravave@Kernel@CVX@@YAXXZ";
inline constexpr char errorExitRavave[] = "?ErrorExit_Ravave@Kernel@CVX@@YAXXZ";

// Run time: unification and comparison.
inline constexpr char unify[] = "?Unify@RunTime@CVX@@YGXQBVrTypeLibrary@12@PAX1@Z";
inline constexpr char mustUnify[] = "?MustUnify@RunTime@CVX@@YGXQBVrTypeLibrary@12@PAX1@Z";
inline constexpr char compareTermsRavave[] =
    "?CompareTerms_Ravave@RunTime@CVX@@YA?AW4compareResult@_builtIn_class@@XZ";

// Run time: conversions between terms and their text and binary forms, and to the universal type.
inline constexpr char toString[] = "?toString@RunTime@CVX@@YGPBGQBVrTypeLibrary@12@PBX@Z";
inline constexpr char toBinary[] = "?toBinary@RunTime@CVX@@YGPBVTBinary@@QBVrTypeLibrary@12@PBX@Z";
inline constexpr char string2Term[] = "?string2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@PBG@Z";
inline constexpr char binary2Term[] = "?binary2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z";
inline constexpr char tryString2Term[] = "?tryString2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@PBG@Z";
inline constexpr char tryBinary2Term[] =
    "?tryBinary2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z";
inline constexpr char toAny[] = "?toAny@RunTime@CVX@@YGQBVanyTermValue@12@QBVrTypeLibrary@12@PBX@Z";

// Run time: monitor support (the guard is closed by the system's CloseHandle, a C-style name).
inline constexpr char createMonitor[] = "?createMonitor@RunTime@CVX@@YGPAXXZ";
inline constexpr char createEntryGuard[] = "?createEntryGuard@RunTime@CVX@@YGPAXW4boolean@_builtIn_class@@@Z";
inline constexpr char enterMonitor[] = "?enterMonitor@RunTime@CVX@@YGXPAX@Z";
inline constexpr char enterGuardedMonitor[] = "?enterGuardedMonitor@RunTime@CVX@@YGXPAX0@Z";
inline constexpr char leaveMonitor[] = "?leaveMonitor@RunTime@CVX@@YGXPAX@Z";
inline constexpr char closeHandle[] = "_CloseHandle@4";
inline constexpr char setSignaled[] = "?setSignaled@RunTime@CVX@@YGXPAXW4boolean@_builtIn_class@@@Z";

// Run time: the arguments of an ellipsis as a list of universal values, and back.
inline constexpr char fromEllipsis[] =
    "?fromEllipsis@RunTime@CVX@@YGPBU?$__list_struct@PAVanyTermValue@RunTime@"
    "CVX@@@@QBVrEllipsisArguments@12@@Z";
inline constexpr char toEllipsis[] = "?toEllipsis@RunTime@CVX@@YGPBVrEllipsisArguments@12@QBU?$__list_struct@"
                                     "PAVanyTermValue@RunTime@CVX@@@@@Z";

// Which library exports a name.
enum class library { kernel, runTime, system };

struct builtinLinkName {
  const char* name;
  library exporter;
};

// Every name above, in the order of the built-in predicates that use them.
inline constexpr builtinLinkName allBuiltinLinkNames[] = {
    {runFail, library::kernel},
    {succeedRavave, library::kernel},
    {errorExitRavave, library::kernel},
    {unify, library::runTime},
    {mustUnify, library::runTime},
    {compareTermsRavave, library::runTime},
    {toString, library::runTime},
    {toBinary, library::runTime},
    {string2Term, library::runTime},
    {binary2Term, library::runTime},
    {tryString2Term, library::runTime},
    {tryBinary2Term, library::runTime},
    {toAny, library::runTime},
    {createMonitor, library::runTime},
    {createEntryGuard, library::runTime},
    {enterMonitor, library::runTime},
    {enterGuardedMonitor, library::runTime},
    {leaveMonitor, library::runTime},
    {closeHandle, library::system},
    {setSignaled, library::runTime},
    {fromEllipsis, library::runTime},
    {toEllipsis, library::runTime},
};

} // namespace cvx::runtime::linkNames
