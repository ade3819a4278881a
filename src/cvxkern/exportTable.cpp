// The table from decorated name to address of every kernel export (see exportTable.h), sorted
// while compiling (sortedExportTable.h): no code runs for it at start-up. The routines compiled
// code calls come from their shared table (runtimeCore/compiledCodeRoutines.def, which also names
// Run_Fail and Succeed_Ravave, the built-in predicates' fail and succeed); the other names that
// built-in predicates are bound to come from the shared list of link names; the others follow the
// same decoration scheme ("?Name@Kernel@CVX@@" + convention + types).
#include "cvxkern/kernel.h"
#include "runtimeCore/builtinLinkNames.h"
#include "runtimeCore/sortedExportTable.h"

namespace cvx::kernel {
namespace {

namespace linkNames = runtime::linkNames;
using runtime::exported;

// Adjacent string literals are joined while compiling, so K("AllocTemp") followed by "YGPAXI@Z"
// becomes the single constant "?AllocTemp@Kernel@CVX@@YGPAXI@Z". The argument must therefore be a
// literal, not a variable. A name exported without decoration, such as IsMemoryProfilingON, has to
// bypass this macro, or it would gain the leading question mark and the scope and no longer match
// the plain name.
#define K(name) "?" name "@Kernel@CVX@@"
// ROUTINE pastes its library column onto KERNEL_ROUTINE_, so a row marked cvxkern ends up here and
// becomes one entry of the tuple. The comma belongs to this macro and not to ROUTINE, because a
// row that yields no entry must not leave a comma behind: two commas in a row would not compile
// inside the braces.
#define KERNEL_ROUTINE_cvxkern(function, decoratedName) exported(decoratedName, function),
// The empty body drops the rows marked cvxrun from this table, although they stand in the same
// shared list. The macro still has to exist: the pasted name of such a row would otherwise stay in
// the initializer as an unknown identifier and stop the build. For the same reason, a row with a
// new library name needs its own KERNEL_ROUTINE_ macro here before the list can be included.
#define KERNEL_ROUTINE_cvxrun(function, decoratedName)

// The tuple deduces its length and element types from the initializer, so a new export needs only
// its own line. It has to be constexpr because it is passed to sortedExportTable as a template
// argument. The order of the lines is free, since the table is sorted by name afterwards. What
// follows K is part of the key: the two PrepareBinaryForErrorMessage entries share a name and
// differ only in "PBXI@Z" against "PBVTBinary@@@Z", which is how a caller reaches one function or
// the other. Changing a parameter or the calling convention of a routine therefore means changing
// its string too, and every place that binds by it.
constexpr std::tuple kEntries{
// The routines compiled code calls.
#define ROUTINE(kind, library, function, decoratedName, ...) KERNEL_ROUTINE_##library(function, decoratedName)
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
    // Engine (register conventions and forms for functions).
    exported(K("JmpReturn1") "YAXXZ", &JmpReturn1),
    exported(linkNames::errorExitRavave, &ErrorExit_Ravave),
    exported(K("StackTrap") "YAPAVtrapInfo_interface@12@XZ", &StackTrap),
    exported(K("RemoveTrap") "YAXPAE@Z", &RemoveTrap),
    exported(K("TrapFail") "YAXPBVtrapInfo_interface@12@@Z", &TrapFail),
    exported(K("StackBTrack") "YA_NXZ", &StackBTrack),
    exported(K("StackBTrack3") "YG_NPAPAX@Z", &StackBTrack3),
    exported(K("CutBackTrack") "YAXPAE@Z", &CutBackTrack),
    exported(K("CheckRetract") "YAXPAX0@Z", &CheckRetract),
    exported(K("GetSP") "YAPAEXZ", &GetSP),
    exported(K("GetBackTrack") "YAPAEXZ", &GetBackTrack),
    exported(K("GetBackTrackTop") "YGQAVTBackTrackBlock@12@XZ", &GetBackTrackTop),
    exported(K("SetBackTrackTop") "YGXPAVTBackTrackBlock@12@@Z", &SetBackTrackTop),
    exported(K("GetBackTrackPoints") "YGIXZ", &GetBackTrackPoints),
    exported(K("AllocTemp") "YGPAXI@Z", &AllocTemp),
    exported(K("CallEventHandler7") "YGHPAX0HPAX@Z", &CallEventHandler7),
    // Errors and log.
    exported(K("RunTimeError") "YAXIZZ", &RunTimeError),
    exported(K("RunTimeErrorFromModule") "YAXPAXIZZ", &RunTimeErrorFromModule),
    exported(K("RunTimeErrorFromModule7") "YAXPAXIPBXZZ", &RunTimeErrorFromModule7),
    exported(K("RunTimeErrorWithCursorFromModule") "YAXPAXIPBVTFullCursor@12@ZZ",
             &RunTimeErrorWithCursorFromModule),
    exported(K("SystemAPIError") "YGXPBD@Z", &SystemAPIError),
    exported(K("CVX_ErrorExitCreate") "YGPAVtrapInfo_interface@12@I@Z", &CVX_ErrorExitCreate),
    exported(K("InternalError") "YAXPBGZZ", &InternalError),
    exported(K("SetRavaveExceptionPredicate") "YGXPBVRRavaveExceptionPredicateStruct@12@PAPAV312@@Z",
             &SetRavaveExceptionPredicate),
    exported(K("DisableErrorMessageBox") "YGXXZ", &DisableErrorMessageBox),
    exported(K("PrepareBinaryForErrorMessage") "YGPBGPBXI@Z", &PrepareBinaryForErrorMessage),
    exported(K("PrepareBinaryForErrorMessage") "YGPBGPBVTBinary@@@Z", &PrepareBinaryForErrorMessageB),
    exported(K("GetErrorCodeAsString") "YGPBGI@Z", &GetErrorCodeAsString),
    exported(K("cvxLogPrintf") "YAXIPBDZZ", &cvxLogPrintf),
    exported(K("CVXLog") "YGXIPBD@Z", &CVXLog),
    exported(K("CVXLogW") "YGXIPBG@Z", &CVXLogW),
    // Heap.
    exported(K("AllocUncollectableHeap") "YGPAEI@Z", &AllocUncollectableHeap),
    exported(K("ReAllocHeap") "YGPAXPAXI@Z", &ReAllocHeap),
    exported(K("AllocHeapWithFinalization") "YGPAEIP6GXPAX@Z@Z", &AllocHeapWithFinalization),
    exported(K("MEM_alloc_listElement") "YGPBU?$__list_struct@E@@XZ", &MEM_alloc_listElement),
    exported(K("AllocHeapString") "YGPAGI@Z", &AllocHeapString),
    exported(K("AllocHeapStringWithContext") "YGPAGII@Z", &AllocHeapStringWithContext),
    exported(K("CopyStringToHeapWithLength") "YGQAGQBGI@Z", &CopyStringToHeapWithLength),
    exported(K("ReleaseHeap") "YGXPAX@Z", &ReleaseHeap),
    exported(K("GarbageCollector") "YGXXZ", &GarbageCollector),
    exported(K("FinalizeAll") "YGHXZ", &FinalizeAll),
    exported(K("GarbageCollectorDisable") "YGXXZ", &GarbageCollectorDisable),
    exported(K("GarbageCollectorEnable") "YGXXZ", &GarbageCollectorEnable),
    exported(K("UsedHeapSize") "YGIXZ", &UsedHeapSize),
    exported(K("FreeHeapSize") "YGIXZ", &FreeHeapSize),
    exported(K("GetAllocatedMemoryBaseAddress") "YGPAXPBX@Z", &GetAllocatedMemoryBaseAddress),
    exported(K("RegisterWeakPointer") "YGXPAPAXPBX@Z", &RegisterWeakPointer),
    exported(K("UnRegisterWeakPointer") "YGXPAPAX@Z", &UnRegisterWeakPointer),
    exported(K("ThreadAttachCurrent") "YGXXZ", &ThreadAttachCurrent),
    exported(K("FreeStackSize") "YGIXZ", &FreeStackSize),
    exported(K("UsedStackSize") "YGIXZ", &UsedStackSize),
    exported(K("CVX_registrate_moduleGcRoot") "YGXPAX@Z", &CVX_registrate_moduleGcRoot),
    exported(K("CVX_registrate_moduleGcRoot2") "YGXPAX_N@Z", &CVX_registrate_moduleGcRoot2),
    exported(K("CVX_registrate_moduleSegment") "YGXPAXPBD@Z", &CVX_registrate_moduleSegment),
    exported(K("CVX_registrate_moduleSegment2") "YGXPAXPBD_N@Z", &CVX_registrate_moduleSegment2),
    exported(K("CVX_registrate_moduleAllData") "YGXPAX@Z", &CVX_registrate_moduleAllData),
    exported(K("CVX_registrate_moduleAllData2") "YGXPAX_N@Z", &CVX_registrate_moduleAllData2),
    exported(K("CVX_deregistrate_module") "YGXPAX@Z", &CVX_deregistrate_module),
    exported(K("IsMinimizedRoots") "YG_NXZ", &IsMinimizedRoots),
    exported(K("SetMinimizedRootsEnable") "YGXXZ", &SetMinimizedRootsEnable),
    exported(K("SetMinimizedRootsDisable") "YGXXZ", &SetMinimizedRootsDisable),
    // Start-up and shut-down.
    exported(K("KernelUnitInitialization") "YGIPAX@Z", &KernelUnitInitialization),
    exported(K("KernelUnitInitialization2") "YGIPAX_N@Z", &KernelUnitInitialization2),
    exported(K("LastKernelUnitIsDynamic") "YG_NXZ", &LastKernelUnitIsDynamic),
    exported(K("ExeInitialization") "YGIXZ", &ExeInitialization),
    exported(K("RunGoal") "YGIP6GIXZ@Z", &RunGoal),
    exported(K("RunTrappedProgramWithDiagnostics") "YGIP6GIXZ@Z", &RunTrappedProgramWithDiagnostics),
    exported(K("SetApplicationExitCode") "YGXI@Z", &SetApplicationExitCode),
    exported(K("ExeTermination") "YGXI@Z", &ExeTermination),
    exported(K("KernelUnitTermination") "YGXPAX@Z", &KernelUnitTermination),
    exported(K("Run_Succeed") "YGXXZ", &Run_Succeed),
    exported(K("FPU_Initialization") "YGXXZ", &FPU_Initialization),
    exported(K("GetHinstanceFromWinMain") "YGPAXXZ", &GetHinstanceFromWinMain),
    // Memory profiler (the two queries are plain functions, exported undecorated).
    exported(K("memProf_Open") "YGXPBG@Z", &memProf_Open),
    exported(K("memProf_Close") "YGXXZ", &memProf_Close),
    exported("IsMemoryProfilingON", &IsMemoryProfilingON),
    exported("IsMemoryProfilingDeep", &IsMemoryProfilingDeep),
    exported(K("memProf_ContextOpen") "YGIII@Z", &memProf_ContextOpen),
    exported(K("memProf_ContextClose") "YGXI@Z", &memProf_ContextClose),
    exported(K("setRecursiveContextCheck") "YGXH@Z", &setRecursiveContextCheck),
    exported(K("memProf_WriteAlloc") "YGXPBXI@Z", &memProf_WriteAlloc),
    exported(K("memProf_WriteDeAlloc") "YGXPBX@Z", &memProf_WriteDeAlloc),
    exported(K("memProf_WriteBookMark") "YGXPBG@Z", &memProf_WriteBookMark),
    exported(K("memProf_WriteContextDefine") "YGXIPBGPBUslist_struct@12@PBUcontextMapList_struct@12@@Z",
             &memProf_WriteContextDefine),
    exported(K("memProf_SetContextsBuilder") "YGXP6GXPAVIPredefinedContextsBuilder@12@@Z@Z",
             &memProf_SetContextsBuilder),
    exported(K("memProf_OnModuleLoad") "YGXP6GXPAVIPredefinedContextsBuilder@12@@Z@Z", &memProf_OnModuleLoad),
    // Call profiler.
    exported(K("RegisteredCall") "YGXPBX@Z", &RegisteredCall),
    exported(K("RegisteredEndCall") "YGXPBX@Z", &RegisteredEndCall),
    exported(K("RegisteredCallMinProfile") "YGXPBX@Z", &RegisteredCallMinProfile),
    exported(K("Reset") "YGXXZ", &Reset),
    exported(K("profileCount") "YGIXZ", &profileCount),
    exported(K("Transfer7") "YGXP6GXPBGIPB_K@Z@Z", &Transfer7),
    // System wrappers and line look-up.
    exported(K("OSCopyMemory") "YAXPAXPBXI@Z", &OSCopyMemory),
    exported(K("OSFillMemory") "YAXPAXIE@Z", &OSFillMemory),
    exported(K("OSCompareMemory") "YGHPBX0I@Z", &OSCompareMemory),
    exported(K("OSlstrcpy") "YGPAGPAGPBG@Z", &OSlstrcpy),
    exported(K("OSlstrcat") "YGPAGPAGPBG@Z", &OSlstrcat),
    exported(K("OSlstrcpyn") "YGPAGPAGPBGH@Z", &OSlstrcpyn),
    exported(K("OSIsBadReadPtr") "YG_NPBXI@Z", &OSIsBadReadPtr),
    exported(K("OSIsBadCodePtr") "YG_NPBX@Z", &OSIsBadCodePtr),
    exported(K("OSIsBadStringPtr") "YG_NPBGI@Z", &OSIsBadStringPtr),
    exported(K("OSIsBadStringAPtr") "YG_NPBDI@Z", &OSIsBadStringAPtr),
    exported(K("OSConvertUnicodeToANSI") "YGHPBGPADHI@Z", &OSConvertUnicodeToANSI),
    exported(K("OSConvertAnsiToUnicode") "YGHPBDPAGHI@Z", &OSConvertAnsiToUnicode),
    exported(K("OSCharConvertUnicodeToANSI") "YGHGPADI@Z", &OSCharConvertUnicodeToANSI),
    exported(K("OSCompareStrings") "YGHPBG0@Z", &OSCompareStrings),
    exported(K("OSCompareStringsA") "YGHPBD0@Z", &OSCompareStringsA),
    exported(K("OSCompareStringsIgnoreCase") "YGHPBG0@Z", &OSCompareStringsIgnoreCase),
    exported(K("OSConvertCharToLowerCase") "YGGG@Z", &OSConvertCharToLowerCase),
    exported(K("OSConvertCharToLowerCase2") "YGGG@Z", &OSConvertCharToLowerCase2),
    exported(K("OSConvertStringToLowerCase") "YGPAGPBG@Z", &OSConvertStringToLowerCase),
    exported(K("OSProtectWrite") "YGKPAXI@Z", &OSProtectWrite),
    exported(K("OSProtectRestore") "YGXPAXIK@Z", &OSProtectRestore),
    exported(K("IsCharWhiteSpace") "YG_NG@Z", &IsCharWhiteSpace),
    exported(K("IsCharLowerCase") "YG_NG@Z", &IsCharLowerCase),
    exported(K("IsValid1stFunctorName") "YG_NG@Z", &IsValid1stFunctorName),
    exported(K("IsCharAlphaNumerical") "YG_NG@Z", &IsCharAlphaNumerical),
    exported(K("GetLineFromAddrRavave") "YGXPBXPAIPAPBG@Z", &GetLineFromAddrRavave),
};

#undef K
#undef KERNEL_ROUTINE_cvxkern
#undef KERNEL_ROUTINE_cvxrun

using kernelTable = runtime::sortedExportTable<KernelExport, kEntries>;

} // namespace

// Gives the loader the whole table for walking through it. The count is written without a test for
// null, so the caller must pass a valid pointer. Size and table come from the same instantiation
// of sortedExportTable, so they agree when entries are added or removed.
const KernelExport* kernelExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(kernelTable::size);
  return kernelTable::table;
}

// The key is the complete decorated string: "?RunGoal@Kernel@CVX@@YGIP6GIXZ@Z" is found, while
// plain "RunGoal" gives null. The address comes back without a type, so the caller must convert it
// to a function type that matches the string. The convention matters as much as the parameters: a
// "YG" routine removes its own arguments from the stack and a "YA" routine leaves that to its
// caller, so a mix-up leaves the stack pointer wrong after the call.
const void* findKernelExport(std::string_view decoratedName) {
  // The search runs over the same sorted table that kernelExports returns, so both functions give
  // the same address for a name. As the table is built while compiling, a look-up does not depend
  // on the order in which static objects are initialized. An unknown name is reported only by the
  // null result, which the caller has to test before binding to it.
  return kernelTable::find(decoratedName);
}

} // namespace cvx::kernel
