// The table from decorated name to address of every kernel export (see exportTable.h). Names that
// the compiler's built-in predicates are bound to come from the shared list of link names; names
// that the compiler's table of run-time routines fixes are spelled as it spells them; the others
// follow the same decoration scheme ("?Name@Kernel@CVX@@" + convention + types).
#include "cvxkern/kernel.h"
#include "runtimeCore/builtinLinkNames.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cvx::kernel {
namespace {

namespace linkNames = runtime::linkNames;

template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

#define K(name) "?" name "@Kernel@CVX@@"

KernelExport kExports[] = {
    // Engine (register conventions and forms for functions).
    {K("Stkb2") "YAXXZ", address(&Stkb2)},
    {K("Stkb3") "YAXXZ", address(&Stkb3)},
    {K("StkTrap") "YAXXZ", address(&StkTrap)},
    {linkNames::runFail, address(&Run_Fail)},
    {K("Cut_Ravave") "YAXXZ", address(&Cut_Ravave)},
    {linkNames::succeedRavave, address(&Succeed_Ravave)},
    {K("JmpReturn1") "YAXXZ", address(&JmpReturn1)},
    {linkNames::errorExitRavave, address(&ErrorExit_Ravave)},
    {K("LocalCut2") "YAXPAE@Z", address(&LocalCut2)},
    {K("StackTrap") "YAPAVtrapInfo_interface@12@XZ", address(&StackTrap)},
    {K("RemoveTrap") "YAXPAE@Z", address(&RemoveTrap)},
    {K("TrapFail") "YAXPBVtrapInfo_interface@12@@Z", address(&TrapFail)},
    {K("StackBTrack") "YA_NXZ", address(&StackBTrack)},
    {K("StackBTrack3") "YG_NPAPAX@Z", address(&StackBTrack3)},
    {K("CutBackTrack") "YAXPAE@Z", address(&CutBackTrack)},
    {K("CheckRetract") "YAXPAX0@Z", address(&CheckRetract)},
    {K("GetSP") "YAPAEXZ", address(&GetSP)},
    {K("GetBackTrack") "YAPAEXZ", address(&GetBackTrack)},
    {K("GetBackTrackTop") "YGQAVTBackTrackBlock@12@XZ", address(&GetBackTrackTop)},
    {K("SetBackTrackTop") "YGXPAVTBackTrackBlock@12@@Z", address(&SetBackTrackTop)},
    {K("GetTrapTop") "YGQAVTBackTrackBlock@12@XZ", address(&GetTrapTop)},
    {K("SetTrapTop") "YGXPAVTBackTrackBlock@12@@Z", address(&SetTrapTop)},
    {K("GetBackTrackPoints") "YGIXZ", address(&GetBackTrackPoints)},
    {K("traphandler") "YGHQAU_EXCEPTION_RECORD@WindowsAPI@@PBXPAU_CONTEXT@4@PAX@Z", address(&traphandler)},
    {K("AllocTemp") "YGPAXI@Z", address(&AllocTemp)},
    {K("CallEventHandler7") "YGHPAX0HPAX@Z", address(&CallEventHandler7)},
    {K("Call") "YAXXZ", address(&Call)},
    {K("Call7") "YAXXZ", address(&Call7)},
    {K("CallMinProfile") "YAXXZ", address(&CallMinProfile)},
    {K("allocastack") "YAXXZ", address(&allocastack)},
    {K("GetExitCode") "YGIXZ", address(&GetExitCode)},
    // Errors and log.
    {K("RunTimeError") "YAXIZZ", address(&RunTimeError)},
    {K("RunTimeErrorFromModule") "YAXPAXIZZ", address(&RunTimeErrorFromModule)},
    {K("RunTimeErrorFromModule7") "YAXPAXIPBXZZ", address(&RunTimeErrorFromModule7)},
    {K("RunTimeErrorWithCursorFromModule") "YAXPAXIPBVTFullCursor@12@ZZ",
     address(&RunTimeErrorWithCursorFromModule)},
    {K("RunTimeError_StackCheck") "YAXXZ", address(&RunTimeError_StackCheck)},
    {K("SystemAPIError") "YGXPBD@Z", address(&SystemAPIError)},
    {K("CVX_ErrorExit") "YGXI@Z", address(&CVX_ErrorExit)},
    {K("CVX_ErrorExit7") "YGXPBVtrapInfo_interface@12@@Z", address(&CVX_ErrorExit7)},
    {K("CVX_ErrorExitCreate") "YGPAVtrapInfo_interface@12@I@Z", address(&CVX_ErrorExitCreate)},
    {K("InternalError") "YAXPBGZZ", address(&InternalError)},
    {K("SetRavaveExceptionPredicate") "YGXPBVRRavaveExceptionPredicateStruct@12@PAPAV312@@Z",
     address(&SetRavaveExceptionPredicate)},
    {K("DisableErrorMessageBox") "YGXXZ", address(&DisableErrorMessageBox)},
    {K("PrepareBinaryForErrorMessage") "YGPBGPBXI@Z", address(&PrepareBinaryForErrorMessage)},
    {K("PrepareBinaryForErrorMessage") "YGPBGPBVTBinary@@@Z", address(&PrepareBinaryForErrorMessageB)},
    {K("GetErrorCodeAsString") "YGPBGI@Z", address(&GetErrorCodeAsString)},
    {K("cvxLogPrintf") "YAXIPBDZZ", address(&cvxLogPrintf)},
    {K("CVXLog") "YGXIPBD@Z", address(&CVXLog)},
    {K("CVXLogW") "YGXIPBG@Z", address(&CVXLogW)},
    // Heap.
    {K("AllocHeap") "YGPAEI@Z", address(&AllocHeap)},
    {K("AllocAtomicHeap") "YGPAEI@Z", address(&AllocAtomicHeap)},
    {K("AllocUncollectableHeap") "YGPAEI@Z", address(&AllocUncollectableHeap)},
    {K("ReAllocHeap") "YGPAXPAXI@Z", address(&ReAllocHeap)},
    {K("AllocHeapWithContext") "YGQAEIII@Z", address(&AllocHeapWithContext)},
    {K("AllocAtomicHeapWithContext") "YGQAEIII@Z", address(&AllocAtomicHeapWithContext)},
    {K("AllocHeapWCTS") "YGQAEIIII@Z", address(&AllocHeapWCTS)},
    {K("AllocHeapWithFinalization") "YGPAEIP6GXPAX@Z@Z", address(&AllocHeapWithFinalization)},
    {K("MEM_alloc_listElement") "YGPBU?$__list_struct@E@@XZ", address(&MEM_alloc_listElement)},
    {K("MEM_alloc_listElementWithContext") "YGPBU?$__list_struct@E@@XZ",
     address(&MEM_alloc_listElementWithContext)},
    {K("MEM_alloc_listElementWCA") "YGPBU?$__list_struct@E@@XZ", address(&MEM_alloc_listElementWCA)},
    {K("AllocHeapString") "YGPAGI@Z", address(&AllocHeapString)},
    {K("AllocHeapStringWithContext") "YGPAGII@Z", address(&AllocHeapStringWithContext)},
    {K("CopyStringToHeap") "YGQAGQBG@Z", address(&CopyStringToHeap)},
    {K("CopyStringToHeapWithLength") "YGQAGQBGI@Z", address(&CopyStringToHeapWithLength)},
    {K("CopyBinaryToHeap") "YGQAVTBinary@@QBV3@@Z", address(&CopyBinaryToHeap)},
    {K("MEM_alloc_nil") "YGPBEXZ", address(&MEM_alloc_nil)},
    {K("MEM_alloc_nullfunctor") "YGPBEI@Z", address(&MEM_alloc_nullfunctor)},
    {K("ReleaseHeap") "YGXPAX@Z", address(&ReleaseHeap)},
    {K("GarbageCollector") "YGXXZ", address(&GarbageCollector)},
    {K("FinalizeAll") "YGHXZ", address(&FinalizeAll)},
    {K("GarbageCollectorDisable") "YGXXZ", address(&GarbageCollectorDisable)},
    {K("GarbageCollectorEnable") "YGXXZ", address(&GarbageCollectorEnable)},
    {K("UsedHeapSize") "YGIXZ", address(&UsedHeapSize)},
    {K("FreeHeapSize") "YGIXZ", address(&FreeHeapSize)},
    {K("GetAllocatedMemoryBaseAddress") "YGPAXPBX@Z", address(&GetAllocatedMemoryBaseAddress)},
    {K("RegisterWeakPointer") "YGXPAPAXPBX@Z", address(&RegisterWeakPointer)},
    {K("UnRegisterWeakPointer") "YGXPAPAX@Z", address(&UnRegisterWeakPointer)},
    {K("ThreadAttachCurrent") "YGXXZ", address(&ThreadAttachCurrent)},
    {K("FreeStackSize") "YGIXZ", address(&FreeStackSize)},
    {K("UsedStackSize") "YGIXZ", address(&UsedStackSize)},
    {K("CVX_registrate_moduleGcRoot") "YGXPAX@Z", address(&CVX_registrate_moduleGcRoot)},
    {K("CVX_registrate_moduleGcRoot2") "YGXPAX_N@Z", address(&CVX_registrate_moduleGcRoot2)},
    {K("CVX_registrate_moduleSegment") "YGXPAXPBD@Z", address(&CVX_registrate_moduleSegment)},
    {K("CVX_registrate_moduleSegment2") "YGXPAXPBD_N@Z", address(&CVX_registrate_moduleSegment2)},
    {K("CVX_registrate_moduleAllData") "YGXPAX@Z", address(&CVX_registrate_moduleAllData)},
    {K("CVX_registrate_moduleAllData2") "YGXPAX_N@Z", address(&CVX_registrate_moduleAllData2)},
    {K("CVX_deregistrate_module") "YGXPAX@Z", address(&CVX_deregistrate_module)},
    {K("IsMinimizedRoots") "YG_NXZ", address(&IsMinimizedRoots)},
    {K("SetMinimizedRootsEnable") "YGXXZ", address(&SetMinimizedRootsEnable)},
    {K("SetMinimizedRootsDisable") "YGXXZ", address(&SetMinimizedRootsDisable)},
    // Start-up and shut-down.
    {K("KernelUnitInitialization") "YGIPAX@Z", address(&KernelUnitInitialization)},
    {K("KernelUnitInitialization2") "YGIPAX_N@Z", address(&KernelUnitInitialization2)},
    {K("LastKernelUnitIsDynamic") "YG_NXZ", address(&LastKernelUnitIsDynamic)},
    {K("ExeInitialization") "YGIXZ", address(&ExeInitialization)},
    {K("RunGoal") "YGIP6GIXZ@Z", address(&RunGoal)},
    {K("RunTrappedProgramWithDiagnostics") "YGIP6GIXZ@Z", address(&RunTrappedProgramWithDiagnostics)},
    {K("SetApplicationExitCode") "YGXI@Z", address(&SetApplicationExitCode)},
    {K("ExeTermination") "YGXI@Z", address(&ExeTermination)},
    {K("KernelUnitTermination") "YGXPAX@Z", address(&KernelUnitTermination)},
    {K("Run_Succeed") "YGXXZ", address(&Run_Succeed)},
    {K("FPU_Initialization") "YGXXZ", address(&FPU_Initialization)},
    {K("GetHinstanceFromWinMain") "YGPAXXZ", address(&GetHinstanceFromWinMain)},
    // Memory profiler (the two queries are plain functions, exported undecorated).
    {K("memProf_Open") "YGXPBG@Z", address(&memProf_Open)},
    {K("memProf_Close") "YGXXZ", address(&memProf_Close)},
    {"IsMemoryProfilingON", address(&IsMemoryProfilingON)},
    {"IsMemoryProfilingDeep", address(&IsMemoryProfilingDeep)},
    {K("memProf_ContextOpen") "YGIII@Z", address(&memProf_ContextOpen)},
    {K("memProf_ContextClose") "YGXI@Z", address(&memProf_ContextClose)},
    {K("setRecursiveContextCheck") "YGXH@Z", address(&setRecursiveContextCheck)},
    {K("memProf_WriteAlloc") "YGXPBXI@Z", address(&memProf_WriteAlloc)},
    {K("memProf_WriteDeAlloc") "YGXPBX@Z", address(&memProf_WriteDeAlloc)},
    {K("memProf_WriteBookMark") "YGXPBG@Z", address(&memProf_WriteBookMark)},
    {K("memProf_WriteContextDefine") "YGXIPBGPBUslist_struct@12@PBUcontextMapList_struct@12@@Z",
     address(&memProf_WriteContextDefine)},
    {K("memProf_SetContextsBuilder") "YGXP6GXPAVIPredefinedContextsBuilder@12@@Z@Z",
     address(&memProf_SetContextsBuilder)},
    {K("memProf_OnModuleLoad") "YGXP6GXPAVIPredefinedContextsBuilder@12@@Z@Z",
     address(&memProf_OnModuleLoad)},
    // Call profiler.
    {K("RegisteredCall") "YGXPBX@Z", address(&RegisteredCall)},
    {K("RegisteredEndCall") "YGXPBX@Z", address(&RegisteredEndCall)},
    {K("RegisteredCallMinProfile") "YGXPBX@Z", address(&RegisteredCallMinProfile)},
    {K("Reset") "YGXXZ", address(&Reset)},
    {K("profileCount") "YGIXZ", address(&profileCount)},
    {K("Transfer7") "YGXP6GXPBGIPB_K@Z@Z", address(&Transfer7)},
    // System wrappers and line look-up.
    {K("OSCopyMemory") "YAXPAXPBXI@Z", address(&OSCopyMemory)},
    {K("OSMoveMemory") "YAXPAXPBXI@Z", address(&OSMoveMemory)},
    {K("OSFillMemory") "YAXPAXIE@Z", address(&OSFillMemory)},
    {K("OSZeroMemory") "YAXPAXI@Z", address(&OSZeroMemory)},
    {K("OSCompareMemory") "YGHPBX0I@Z", address(&OSCompareMemory)},
    {K("OSlstrlen") "YGHPBG@Z", address(&OSlstrlen)},
    {K("OSlstrlenA") "YGHPBD@Z", address(&OSlstrlenA)},
    {K("OSlstrcpy") "YGPAGPAGPBG@Z", address(&OSlstrcpy)},
    {K("OSlstrcat") "YGPAGPAGPBG@Z", address(&OSlstrcat)},
    {K("OSlstrcpyn") "YGPAGPAGPBGH@Z", address(&OSlstrcpyn)},
    {K("OSIsBadReadPtr") "YG_NPBXI@Z", address(&OSIsBadReadPtr)},
    {K("OSIsBadCodePtr") "YG_NPBX@Z", address(&OSIsBadCodePtr)},
    {K("OSIsBadStringPtr") "YG_NPBGI@Z", address(&OSIsBadStringPtr)},
    {K("OSIsBadStringAPtr") "YG_NPBDI@Z", address(&OSIsBadStringAPtr)},
    {K("OSConvertUnicodeToANSI") "YGHPBGPADHI@Z", address(&OSConvertUnicodeToANSI)},
    {K("OSConvertAnsiToUnicode") "YGHPBDPAGHI@Z", address(&OSConvertAnsiToUnicode)},
    {K("OSCharConvertUnicodeToANSI") "YGHGPADI@Z", address(&OSCharConvertUnicodeToANSI)},
    {K("OSCompareStrings") "YGHPBG0@Z", address(&OSCompareStrings)},
    {K("OSCompareStringsA") "YGHPBD0@Z", address(&OSCompareStringsA)},
    {K("OSCompareStringsIgnoreCase") "YGHPBG0@Z", address(&OSCompareStringsIgnoreCase)},
    {K("OSConvertCharToLowerCase") "YGGG@Z", address(&OSConvertCharToLowerCase)},
    {K("OSConvertCharToLowerCase2") "YGGG@Z", address(&OSConvertCharToLowerCase2)},
    {K("OSConvertStringToLowerCase") "YGPAGPBG@Z", address(&OSConvertStringToLowerCase)},
    {K("OSProtectWrite") "YGKPAXI@Z", address(&OSProtectWrite)},
    {K("OSProtectRestore") "YGXPAXIK@Z", address(&OSProtectRestore)},
    {K("IsCharWhiteSpace") "YG_NG@Z", address(&IsCharWhiteSpace)},
    {K("IsCharLowerCase") "YG_NG@Z", address(&IsCharLowerCase)},
    {K("IsValid1stFunctorName") "YG_NG@Z", address(&IsValid1stFunctorName)},
    {K("IsCharAlphaNumerical") "YG_NG@Z", address(&IsCharAlphaNumerical)},
    {K("GetLineFromAddrRavave") "YGXPBXPAIPAPBG@Z", address(&GetLineFromAddrRavave)},
};

#undef K

bool byName(const KernelExport& a, const KernelExport& b) {
  return std::strcmp(a.decoratedName, b.decoratedName) < 0;
}

const KernelExport* sortedExports() {
  static const bool sorted = [] {
    std::sort(std::begin(kExports), std::end(kExports), byName);
    return true;
  }();
  (void)sorted;
  return kExports;
}

} // namespace

const KernelExport* kernelExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(std::size(kExports));
  return sortedExports();
}

const void* findKernelExport(std::string_view decoratedName) {
  const KernelExport* table = sortedExports();
  const KernelExport* end = table + std::size(kExports);
  const KernelExport* it =
      std::lower_bound(table, end, decoratedName, [](const KernelExport& e, std::string_view name) {
        return std::string_view(e.decoratedName) < name;
      });
  return it != end && it->decoratedName == decoratedName ? it->address : nullptr;
}

} // namespace cvx::kernel
