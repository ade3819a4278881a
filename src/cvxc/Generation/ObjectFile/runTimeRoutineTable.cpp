// The table of run-time routines: the decorated names are those the kernel and the run time export
// (the platform's scheme for functions of the namespaces CVX::Kernel and CVX::RunTime), the
// parameter letters follow those names' parameter lists.
#include "cvxc/Generation/ObjectFile/runTimeRoutineTable.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"

#include <array>

namespace cvx::compiler::Generation {

namespace {

using rtf = runTimeFunctionKind;
using lib = runTimeLibrary;
using cc = routineConvention;
using res = routineResult;

constexpr std::array<runTimeRoutine, runTimeFunctionKindCount> routineRows = {{
    {rtf::rtf_gettraptop, u"?GetTrapTop@Kernel@CVX@@YGQAVTBackTrackBlock@12@XZ", lib::cvxkern,
     cc::stdcallConvention, "", res::word},
    {rtf::rtf_settraptop, u"?SetTrapTop@Kernel@CVX@@YGXPAVTBackTrackBlock@12@@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::none},
    {rtf::rtf_getexitcode, u"?GetExitCode@Kernel@CVX@@YGIXZ", lib::cvxkern, cc::stdcallConvention, "",
     res::word},
    {rtf::rtf_stktrap, u"?StkTrap@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_stkback_2, u"?Stkb2@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_stkback_3, u"?Stkb3@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_cut, u"?Cut_Ravave@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_localcut, u"?LocalCut2@Kernel@CVX@@YAXPAE@Z", lib::cvxkern, cc::cdeclConvention, "w",
     res::none},
    {rtf::rtf_fail, u"?Run_Fail@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_errorexit, u"?CVX_ErrorExit@Kernel@CVX@@YGXI@Z", lib::cvxkern, cc::stdcallConvention, "w",
     res::none},
    {rtf::rtf_errorexit_7, u"?CVX_ErrorExit7@Kernel@CVX@@YGXPBVtrapInfo_interface@12@@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::none},
    {rtf::rtf_succeed, u"?Succeed_Ravave@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "",
     res::none},
    {rtf::rtf_assertafulltermclasswcts,
     u"?AssertAFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_assertzfulltermclasswcts,
     u"?AssertZFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_assertafulltermobjectwcts,
     u"?AssertAFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_assertzfulltermobjectwcts,
     u"?AssertZFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_assertanondetermfactwcts,
     u"?AssertANonDetermFactWCTS@RunTime@CVX@@YGXITRTerm@12@PAVrFactList@12@II@Z", lib::cvxrun,
     cc::stdcallConvention, "wwwww", res::none},
    {rtf::rtf_assertznondetermfactwcts,
     u"?AssertZNonDetermFactWCTS@RunTime@CVX@@YGXITRTerm@12@PAVrFactList@12@II@Z", lib::cvxrun,
     cc::stdcallConvention, "wwwww", res::none},
    {rtf::rtf_errordetermfactisalreadyasserted,
     u"?Error_DetermFactIsAlreadyAsserted@RunTime@CVX@@YAXQBVrTypeLibrary@12@I@Z", lib::cvxrun,
     cc::cdeclConvention, "ww", res::none},
    {rtf::rtf_errorsinglefacthasnovalue,
     u"?Error_SingleFactHasNoValue@RunTime@CVX@@YAXQBVrTypeLibrary@12@I@Z", lib::cvxrun, cc::cdeclConvention,
     "ww", res::none},
    {rtf::rtf_retractallfulltermclasswcts,
     u"?RetractAllFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_retractallfulltermobjectwcts,
     u"?RetractAllFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::none},
    {rtf::rtf_retractfulltermclasswcts,
     u"?RetractFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_retractfulltermobjectwcts,
     u"?RetractFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_retractclassfactwithassignmentwcts,
     u"?RetractClassFactWithAssignmentWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@PAPATRTerm@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_retractobjectfactwithassignmentwcts,
     u"?RetractObjectFactWithAssignmentWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@QAVRObject@12@PAPATRTerm@12@@"
     u"Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::none},
    {rtf::rtf_finishretractwcts, u"?FinishRetractWCTS@RunTime@CVX@@YGXPAVrFactItem@12@PAPAV312@@Z",
     lib::cvxrun, cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_retractfactdatabasewcts, u"?RetractFactDataBaseWCTS@RunTime@CVX@@YGXQBVfactDbValue@12@@Z",
     lib::cvxrun, cc::stdcallConvention, "w", res::none},
    {rtf::rtf_allocateobject,
     u"?AllocateObject@RunTime@CVX@@YGPAEQBVRObjectClassDescriptorInfo@12@PAP6GXPAX@Z@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_convertobject,
     u"?ConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_firstbranchconvertobject,
     u"?FirstBranchConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
     lib::cvxrun, cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_tryconvertobject,
     u"?TryConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_convertnumeric_ii, u"?ConvertII@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@H@12@0H@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_convertnumeric_iu,
     u"?ConvertIU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@H@12@PBV?$rNumericTypeDescriptor@I@12@H@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_convertnumeric_ir,
     u"?ConvertIR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@H@12@PBV?$rNumericTypeDescriptor@N@12@H@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::real64},
    {rtf::rtf_convertnumeric_uu, u"?ConvertUU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@I@12@0I@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_convertnumeric_ui,
     u"?ConvertUI@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@I@12@PBV?$rNumericTypeDescriptor@H@12@I@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_convertnumeric_ur,
     u"?ConvertUR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@I@12@PBV?$rNumericTypeDescriptor@N@12@I@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::real64},
    {rtf::rtf_convertnumeric_rr, u"?ConvertRR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@N@12@0N@Z",
     lib::cvxrun, cc::stdcallConvention, "wwd", res::real64},
    {rtf::rtf_convertnumeric_ri,
     u"?ConvertRI@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@N@12@PBV?$rNumericTypeDescriptor@H@12@N@Z",
     lib::cvxrun, cc::stdcallConvention, "wwd", res::word},
    {rtf::rtf_convertnumeric_ru,
     u"?ConvertRU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@N@12@PBV?$rNumericTypeDescriptor@I@12@N@Z",
     lib::cvxrun, cc::stdcallConvention, "wwd", res::word},
    {rtf::rtf_universalnumericconvert_4,
     u"?UniversalNumericConvert4_ravave@RunTime@CVX@@YGXPBVrNumericTypeDescriptor_common@12@0HPAX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwww", res::none},
    {rtf::rtf_universalnumericconvert_8,
     u"?UniversalNumericConvert8_ravave@RunTime@CVX@@YGXPBVrNumericTypeDescriptor_common@12@0_JPAX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwqw", res::none},
    {rtf::rtf_convertfromuniversaltype,
     u"?convertFromUniversalType@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVanyTermValue@12@W4boolean@_builtIn_"
     u"class@@@Z",
     lib::cvxrun, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_convertfromuniversaltype2numerictype,
     u"?convertFromUniversalType2numericType@RunTime@CVX@@YGXQBVrNumericTypeDescriptor_common@12@"
     u"QBVanyTermValue@12@W4boolean@_builtIn_class@@PAX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwww", res::none},
    {rtf::rtf_allocatepersistentstorage, u"?AllocHeap@Kernel@CVX@@YGPAEI@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::word},
    {rtf::rtf_allocatepersistentstorage_withcontext, u"?AllocHeapWithContext@Kernel@CVX@@YGQAEIII@Z",
     lib::cvxkern, cc::stdcallConvention, "www", res::word},
    {rtf::rtf_allocateatomicpersistentstorage, u"?AllocAtomicHeap@Kernel@CVX@@YGPAEI@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::word},
    {rtf::rtf_allocateatomicpersistentstorage_withcontext,
     u"?AllocAtomicHeapWithContext@Kernel@CVX@@YGQAEIII@Z", lib::cvxkern, cc::stdcallConvention, "www",
     res::word},
    {rtf::rtf_copystringpersistentstorage, u"?CopyStringToHeap@Kernel@CVX@@YGQAGQBG@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::word},
    {rtf::rtf_copybinarytopersistantstorage, u"?CopyBinaryToHeap@Kernel@CVX@@YGQAVTBinary@@QBV3@@Z",
     lib::cvxkern, cc::stdcallConvention, "w", res::word},
    {rtf::rtf_runtimeloader, u"?LoadProcAddress@RunTime@CVX@@YGP6GHXZQBGQBDPAP6GHXZ@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::word},
    {rtf::rtf_power_iui, u"?Power@RunTime@CVX@@YGHHI@Z", lib::cvxrun, cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_power_uuu, u"?Power@RunTime@CVX@@YGIII@Z", lib::cvxrun, cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_power_rrr, u"?Power@RunTime@CVX@@YGNNN@Z", lib::cvxrun, cc::stdcallConvention, "dd",
     res::real64},
    {rtf::rtf_power_rrr_32, u"?Power32@RunTime@CVX@@YGMMM@Z", lib::cvxrun, cc::stdcallConvention, "ff",
     res::real32},
    {rtf::rtf_power_i64ui64, u"?Power64i@RunTime@CVX@@YG_J_JI@Z", lib::cvxrun, cc::stdcallConvention, "qw",
     res::integer64},
    {rtf::rtf_power_u64uu64, u"?Power64u@RunTime@CVX@@YG_K_KI@Z", lib::cvxrun, cc::stdcallConvention, "qw",
     res::integer64},
    {rtf::rtf_insertsymbol, u"?InsertSymbol@RunTime@CVX@@YGPBGQBG@Z", lib::cvxrun, cc::stdcallConvention, "w",
     res::word},
    {rtf::rtf_sizeofterm, u"?sizeOfTerm@RunTime@CVX@@YGIQBVrTypeLibrary@12@PBX@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_stringlength, u"?OSlstrlen@Kernel@CVX@@YGHPBG@Z", lib::cvxkern, cc::stdcallConvention, "w",
     res::word},
    {rtf::rtf_string8length, u"?OSlstrlenA@Kernel@CVX@@YGHPBD@Z", lib::cvxkern, cc::stdcallConvention, "w",
     res::word},
    {rtf::rtf_errorstackcheck, u"?RunTimeError_StackCheck@Kernel@CVX@@YAXXZ", lib::cvxkern,
     cc::cdeclConvention, "", res::none},
    {rtf::rtf_errorrangesigned, u"?ErrorRangeSigned@RunTime@CVX@@YGXQBV?$rNumericTypeDescriptor@H@12@H@Z",
     lib::cvxrun, cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_errorrangeunsigned, u"?ErrorRangeUnsigned@RunTime@CVX@@YGXQBV?$rNumericTypeDescriptor@I@12@I@Z",
     lib::cvxrun, cc::stdcallConvention, "ww", res::none},
    {rtf::rtf_profilercall, u"?Call@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_profilercall7, u"?Call7@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "", res::none},
    {rtf::rtf_callminprofile, u"?CallMinProfile@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "",
     res::none},
    {rtf::rtf_allocnullaryfunctor, u"?MEM_alloc_nullfunctor@Kernel@CVX@@YGPBEI@Z", lib::cvxkern,
     cc::stdcallConvention, "w", res::word},
    {rtf::rtf_traphandler,
     u"?traphandler@Kernel@CVX@@YGHQAU_EXCEPTION_RECORD@WindowsAPI@@PBXPAU_CONTEXT@4@PAX@Z", lib::cvxkern,
     cc::stdcallConvention, "wwww", res::word},
    {rtf::rtf_comparison, u"?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVTBinary@@0@Z",
     lib::cvxrun, cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_allocastack, u"?allocastack@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "",
     res::none},
    {rtf::rtf_allocnil, u"?MEM_alloc_nil@Kernel@CVX@@YGPBEXZ", lib::cvxkern, cc::stdcallConvention, "",
     res::word},
    {rtf::rtf_alloclistelementwithcontext,
     u"?MEM_alloc_listElementWithContext@Kernel@CVX@@YGPBU?$__list_struct@E@@XZ", lib::cvxkern,
     cc::stdcallConvention, "", res::word},
    {rtf::rtf_alloclistelement_wca, u"?MEM_alloc_listElementWCA@Kernel@CVX@@YGPBU?$__list_struct@E@@XZ",
     lib::cvxkern, cc::stdcallConvention, "", res::word},
    {rtf::rtf_alloclistelementbytype,
     u"?AllocListElementByType@RunTime@CVX@@YGPBU?$__list_struct@E@@QBVrTypeLibrary@12@@Z", lib::cvxrun,
     cc::stdcallConvention, "w", res::word},
    {rtf::rtf_allocheapwcts, u"?AllocHeapWCTS@Kernel@CVX@@YGQAEIIII@Z", lib::cvxkern, cc::stdcallConvention,
     "wwww", res::word},
    {rtf::rtf_addinteger64, u"?addInteger64_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_addunsigned64, u"?addUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_subinteger64, u"?subInteger64_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_subunsigned64, u"?subUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_mulinteger64, u"?mulInteger64_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_mulunsigned64, u"?mulUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_divinteger64, u"?int64div_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_divunsigned64, u"?uint64div_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_modinteger64, u"?int64mod_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_modunsigned64, u"?uint64mod_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_reminteger64, u"?int64rem_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_remunsigned64, u"?uint64rem_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_quotinteger64, u"?int64quot_ravave@RunTime@CVX@@YG_J_J0@Z", lib::cvxrun, cc::stdcallConvention,
     "qq", res::integer64},
    {rtf::rtf_quotunsigned64, u"?uint64quot_ravave@RunTime@CVX@@YG_K_K0@Z", lib::cvxrun,
     cc::stdcallConvention, "qq", res::integer64},
    {rtf::rtf_cmpinteger64, u"?Comparison_I64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_J0@Z",
     lib::cvxrun, cc::stdcallConvention, "qq", res::word},
    {rtf::rtf_cmpunsigned64, u"?Comparison_U64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_K0@Z",
     lib::cvxrun, cc::stdcallConvention, "qq", res::word},
    {rtf::rtf_compareobjects,
     u"?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVRObject@12@0@Z", lib::cvxrun,
     cc::stdcallConvention, "ww", res::word},
    {rtf::rtf_movememory, u"?OSMoveMemory@Kernel@CVX@@YAXPAXPBXI@Z", lib::cvxkern, cc::cdeclConvention, "www",
     res::none},
    {rtf::rtf_zeromemory, u"?OSZeroMemory@Kernel@CVX@@YAXPAXI@Z", lib::cvxkern, cc::cdeclConvention, "ww",
     res::none},
    {rtf::rtf_stringoverruncheck, u"?stringOverrunCheck@RunTime@CVX@@YGXQBXII@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_copystring2inline, u"?copyString2inline@RunTime@CVX@@YGXQAXQBXII@Z", lib::cvxrun,
     cc::stdcallConvention, "wwww", res::none},
    {rtf::rtf_errortermscannotbematched,
     u"?Error_TermsCannotBeMatched@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBX1@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_errortermscannotbematched_2,
     u"?Error_TermsCannotBeMatched2@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBXPBG@Z", lib::cvxrun,
     cc::stdcallConvention, "www", res::none},
    {rtf::rtf_checksinglefactinit,
     u"?checkNotInitializedSingleFact@RunTime@CVX@@YGXQBVrTypeLibrary@12@I0PBX@Z", lib::cvxrun,
     cc::stdcallConvention, "wwww", res::none},
    {rtf::rtf_getsemisingleordetermarityonefactvalue,
     u"?getSemiSingleOrDetermArityOneFactValue@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@I0QAPBXPBX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwwww", res::word},
    {rtf::rtf_generalconvert,
     u"?generalConversion@RunTime@CVX@@YGXQBVrTypeLibrary@12@0PBXIW4boolean@_builtIn_class@@QAX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwwwww", res::none},
    {rtf::rtf_setgenericfactarity1value,
     u"?setFactArity1Value@RunTime@CVX@@YGXQBVrFactFunctorDescriptor@12@QBVrTypeLibrary@12@PBXQAPBX@Z",
     lib::cvxrun, cc::stdcallConvention, "wwww", res::none},
    {rtf::rtf_checkrealstatus, u"?CheckRealStatus@Kernel@CVX@@YAXXZ", lib::cvxkern, cc::cdeclConvention, "",
     res::none},
}};

constexpr bool rowsFollowTheEnumeration() {
  for (std::size_t index = 0; index < routineRows.size(); ++index)
    if (static_cast<std::size_t>(routineRows[index].kind) != index + 1) return false;
  return true;
}
static_assert(rowsFollowTheEnumeration(), "one row per kind, in the enumeration's order");

} // namespace

std::uint32_t parameterStackBytes(routineParameter parameter) {
  return parameter == routineParameter::integer64 || parameter == routineParameter::real64 ? 8 : 4;
}

std::uint32_t runTimeRoutine::parameterBytes() const {
  std::uint32_t bytes = 0;
  for (char letter : parameters) bytes += parameterStackBytes(routineParameter(letter));
  return bytes;
}

std::uint32_t runTimeRoutine::callerCleanUpBytes() const {
  return convention == routineConvention::cdeclConvention ? parameterBytes() : 0;
}

const runTimeRoutine& runTimeRoutineOf(runTimeFunctionKind kind) {
  auto index = static_cast<std::size_t>(kind);
  if (index < 1 || index > routineRows.size())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: no run-time routine of kind %d",
                               u"runTimeRoutineOf", static_cast<int>(index));
  return routineRows[index - 1];
}

std::u16string_view _getRunTimeFunctionName(runTimeFunctionKind kind) {
  return runTimeRoutineOf(kind).linkName;
}

std::string_view runTimeLibraryName(runTimeLibrary library) {
  return library == runTimeLibrary::cvxkern ? "cvxkern" : "cvxrun";
}

} // namespace cvx::compiler::Generation
