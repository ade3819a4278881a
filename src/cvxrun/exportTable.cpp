// The table from decorated name to address of every run-time export (see exportTable.h). Names
// that built-in predicates are bound to come from the shared list of link names; names that the
// compiler's table of run-time routines fixes are spelled as it spells them; the others
// follow the same decoration scheme ("?Name@RunTime@CVX@@" + convention + types; texts are
// "unsigned short" arrays, binaries "TBinary", booleans the language's "_builtIn_class::boolean").
#include "exportTable.h"

#include "binaryExports.h"
#include "comparisonExports.h"
#include "compiledConventionExports.h"
#include "conversionExports.h"
#include "ellipsisExports.h"
#include "factExports.h"
#include "factTextExports.h"
#include "integerExports.h"
#include "monitorExports.h"
#include "numericExports.h"
#include "objectExports.h"
#include "realExports.h"
#include "runtimeCore/builtinLinkNames.h"
#include "streamExports.h"
#include "stringExports.h"
#include "symbolAndRandomExports.h"
#include "termBinaryExports.h"
#include "termLayoutExports.h"
#include "termTextExports.h"
#include "termTextReadExports.h"
#include "unitExports.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace cvx::runtime {
namespace {

using namespace api;

// address<Signature>(&f) picks one overload of f.
template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

#define R(name) "?" name "@RunTime@CVX@@"
#define BOOLEAN "W4boolean@_builtIn_class@@"
#define RETURNS_BOOLEAN "?A" BOOLEAN
#define RETURNS_COMPARE "?AW4compareResult@_builtIn_class@@"
#define NUMERIC(t) "V?$rNumericTypeDescriptor@" t "@12@"

using Text = const char16_t*;
using Boolean = LanguageBoolean;

RunTimeExport rExports[] = {
    // Binaries: compression, checksum, reals inside binaries.
    {R("CompressBinary") "YGPBVTBinary@@PBV3@@Z", address(&CompressBinary)},
    {R("ExpandBinary") "YGPBVTBinary@@PBV3@@Z", address(&ExpandBinary)},
    {R("ExpandBinaryNonAtomic") "YGPBVTBinary@@PBV3@@Z", address(&ExpandBinaryNonAtomic)},
    {R("Crc32Binary_ii") "YGIPBXH@Z", address(&Crc32Binary_ii)},
    {R("Crc32Binary_i") "YGIPBVTBinary@@@Z", address(&Crc32Binary_i)},
    {R("SetReal") "YGXPAVTBinary@@IN@Z", address(&SetReal)},
    {R("GetReal") "YGNPBVTBinary@@I@Z", address(&GetReal)},
    // Entries in the compiled-predicate convention.
    {R("getReal10_Ravave") "YAXXZ", address(&cvxr_getReal10_Ravave)},
    {R("HashValueString_Ravave") "YAXXZ", address(&cvxr_HashValueString_Ravave)},
    // 64-bit arithmetic, powers, rounding and bit operations.
    {R("addInteger64") "YGPB_JPB_J0@Z", address(&addInteger64)},
    {R("subInteger64") "YGPB_JPB_J0@Z", address(&subInteger64)},
    {R("addUnsigned64") "YGPB_KPB_K0@Z", address(&addUnsigned64)},
    {R("subUnsigned64") "YGPB_KPB_K0@Z", address(&subUnsigned64)},
    {R("addInteger64_ravave") "YG_J_J0@Z", address(&addInteger64_ravave)},
    {R("addUnsigned64_ravave") "YG_K_K0@Z", address(&addUnsigned64_ravave)},
    {R("subInteger64_ravave") "YG_J_J0@Z", address(&subInteger64_ravave)},
    {R("subUnsigned64_ravave") "YG_K_K0@Z", address(&subUnsigned64_ravave)},
    {R("mulInteger64_ravave") "YG_J_J0@Z", address(&mulInteger64_ravave)},
    {R("mulUnsigned64_ravave") "YG_K_K0@Z", address(&mulUnsigned64_ravave)},
    {R("int64div_ravave") "YG_J_J0@Z", address(&int64div_ravave)},
    // Unsigned division rounds toward zero and toward minus infinity alike: div is quot, mod is rem.
    {R("uint64div_ravave") "YG_K_K0@Z", address(&uint64quot_ravave)},
    {R("int64mod_ravave") "YG_J_J0@Z", address(&int64mod_ravave)},
    {R("uint64mod_ravave") "YG_K_K0@Z", address(&uint64rem_ravave)},
    {R("int64rem_ravave") "YG_J_J0@Z", address(&int64rem_ravave)},
    {R("uint64rem_ravave") "YG_K_K0@Z", address(&uint64rem_ravave)},
    {R("int64quot_ravave") "YG_J_J0@Z", address(&int64quot_ravave)},
    {R("uint64quot_ravave") "YG_K_K0@Z", address(&uint64quot_ravave)},
    {R("int64div32") "YGXPB_JHPAPB_JPAH@Z", address(&int64div32)},
    {R("int64xReal") "YGPB_JPB_JN@Z", address(&int64xReal)},
    {R("Power") "YGHHI@Z", address<std::int32_t CVX_STDCALL(std::int32_t, std::uint32_t)>(&Power)},
    {R("Power") "YGIII@Z", address<std::uint32_t CVX_STDCALL(std::uint32_t, std::uint32_t)>(&Power)},
    {R("Power") "YGNNN@Z", address<double CVX_STDCALL(double, double)>(&Power)},
    {R("Power32") "YGMMM@Z", address(&Power32)},
    {R("Power64i") "YG_J_JI@Z", address(&Power64i)},
    {R("Power64u") "YG_K_KI@Z", address(&Power64u)},
    {R("roundToInteger") "YGHN@Z", address(&roundToInteger)},
    {R("roundToInteger64") "YG_JN@Z", address(&roundToInteger64)},
    {R("roundToUnsigned") "YGIN@Z", address(&roundToUnsigned)},
    {R("roundToUnsigned64") "YG_KN@Z", address(&roundToUnsigned64)},
    {R("abs_ii") "YGHH@Z", address(&abs_ii)},
    {R("abs_iu") "YGIH@Z", address(&abs_iu)},
    {R("bitAnd") "YGIII@Z", address(&bitAnd)},
    {R("bitOr") "YGIII@Z", address(&bitOr)},
    {R("bitXor") "YGIII@Z", address(&bitXor)},
    {R("bitNot") "YGII@Z", address(&bitNot)},
    {R("bitLeft") "YGIII@Z", address(&bitLeft)},
    {R("bitRight") "YGIII@Z", address(&bitRight)},
    // Numeric domains.
    {R("ConvertII") "YGHPB" NUMERIC("H") "0H@Z", address(&ConvertII)},
    {R("ConvertIU") "YGIPB" NUMERIC("H") "PB" NUMERIC("I") "H@Z", address(&ConvertIU)},
    {R("ConvertIR") "YGNPB" NUMERIC("H") "PB" NUMERIC("N") "H@Z", address(&ConvertIR)},
    {R("ConvertUU") "YGIPB" NUMERIC("I") "0I@Z", address(&ConvertUU)},
    {R("ConvertUI") "YGHPB" NUMERIC("I") "PB" NUMERIC("H") "I@Z", address(&ConvertUI)},
    {R("ConvertUR") "YGNPB" NUMERIC("I") "PB" NUMERIC("N") "I@Z", address(&ConvertUR)},
    {R("ConvertRR") "YGNPB" NUMERIC("N") "0N@Z", address(&ConvertRR)},
    {R("ConvertRI") "YGHPB" NUMERIC("N") "PB" NUMERIC("H") "N@Z", address(&ConvertRI)},
    {R("ConvertRU") "YGIPB" NUMERIC("N") "PB" NUMERIC("I") "N@Z", address(&ConvertRU)},
    {R("checkRealRange") "YGXPB" NUMERIC("N") "N@Z", address(&checkRealRange)},
    {R("checkIntegralRange") "YGXPB" NUMERIC("H") "I@Z", address(&checkIntegralRange)},
    {R("ErrorRangeSigned") "YGXQB" NUMERIC("H") "H@Z", address(&ErrorRangeSigned)},
    {R("ErrorRangeUnsigned") "YGXQB" NUMERIC("I") "I@Z", address(&ErrorRangeUnsigned)},
    {R("UniversalNumericConvert4_ravave") "YGXPBVrNumericTypeDescriptor_common@12@0HPAX@Z",
     address(&UniversalNumericConvert4_ravave)},
    {R("UniversalNumericConvert8_ravave") "YGXPBVrNumericTypeDescriptor_common@12@0_JPAX@Z",
     address(&UniversalNumericConvert8_ravave)},
    // Reals.
    {R("ln") "YGNN@Z", address(&ln)},
    {R("log") "YGNN@Z", address(&api::log)},
    {R("exp") "YGNN@Z", address(&api::exp)},
    {R("sqrt") "YGNN@Z", address(&api::sqrt)},
    {R("round") "YGNN@Z", address(&api::round)},
    {R("trunc") "YGNN@Z", address(&api::trunc)},
    {R("sin") "YGNN@Z", address(&api::sin)},
    {R("cos") "YGNN@Z", address(&api::cos)},
    {R("tan") "YGNN@Z", address(&api::tan)},
    {R("arctan") "YGNN@Z", address(&arctan)},
    {R("abs_rr") "YGNN@Z", address(&abs_rr)},
    {R("GetFPUcontrol87") "YGGXZ", address(&GetFPUcontrol87)},
    {R("GetFPUcontrol") "YGIXZ", address(&GetFPUcontrol)},
    // Streams.
    {R("InitWrite") "YGPAVROutputStreamImpl@12@PAVRBufferProvider@12@@Z", address(&InitWrite)},
    {R("writeBytes2Stream") "YGXPAVROutputStreamImpl@12@PBXI@Z", address(&writeBytes2Stream)},
    {R("InitInputParser") "YGPAVRInputStreamImpl@12@PAVRROBufferProvider@12@@Z",
     address<RInputStreamImpl * CVX_STDCALL(RROBufferProvider*)>(&InitInputParser)},
    {R("InitInputParser") "YGPAVRInputStreamImpl@12@PAVRROBufferProvider@12@PBEI@Z",
     address<RInputStreamImpl * CVX_STDCALL(RROBufferProvider*, const std::uint8_t*, std::uint32_t)>(
         &InitInputParser)},
    {R("ungetChar") "YGXPAVRInputStreamImpl@12@@Z", address(&ungetChar)},
    {R("ParseChar") "YGGPAVRInputStreamImpl@12@@Z", address(&ParseChar)},
    {R("ParseBytes") "YGPBXPAVRInputStreamImpl@12@I@Z", address(&ParseBytes)},
    {R("ParseString") "YGPBGPAVRInputStreamImpl@12@I@Z", address(&ParseString)},
    {R("ParseLine") "YGPBGPAVRInputStreamImpl@12@@Z", address(&ParseLine)},
    // Strings and binaries.
    {R("create") "YGPBGI@Z", address<Text CVX_STDCALL(std::uint32_t)>(&create)},
    {R("create") "YGPBGIPBG@Z", address<Text CVX_STDCALL(std::uint32_t, Text)>(&create)},
    {R("create8") "YGPBDI@Z", address(&create8)},
    {R("search") "YG" RETURNS_BOOLEAN "PBG0PAI@Z", address(&search)},
    {R("searchch") "YG" RETURNS_BOOLEAN "PBGGPAI@Z", address(&searchch)},
    {R("searchBack") "YG" RETURNS_BOOLEAN "PBG0PAI@Z", address(&searchBack)},
    {R("searchBackCh") "YGIPBGG@Z", address(&searchBackCh)},
    {R("searchForChar") "YGIPBGGI@Z", address(&searchForChar)},
    {R("searchForChar8") "YGIPBDDI@Z", address(&searchForChar8)},
    {R("replace") "YGPBGPBG00H" BOOLEAN "@Z",
     address<Text CVX_STDCALL(Text, Text, Text, std::int32_t, Boolean)>(&replace)},
    {R("replace") "YGPBGPBG00H" BOOLEAN "PAI@Z",
     address<Text CVX_STDCALL(Text, Text, Text, std::int32_t, Boolean, std::uint32_t*)>(&replace)},
    {R("trimFront") "YGPBGPBG@Z", address(&trimFront)},
    {R("trimLast") "YGPBGPBG@Z", address(&trimLast)},
    {R("trimInner") "YGPBGPBG@Z", address(&trimInner)},
    {R("isAlpha") "YG" RETURNS_BOOLEAN "PBG@Z", address(&isAlpha)},
    {R("compareN") "YGHPBG0I@Z", address(&compareN)},
    {R("frontToken") "YG" RETURNS_BOOLEAN "PBGPAPBG1@Z", address(&frontToken)},
    {R("tryCheckPosition") "YGXIPBG@Z", address(&tryCheckPosition)},
    {R("toStringCompact") "YGPBGPBVTBinary@@@Z", address(&toStringCompact)},
    {R("toBinaryCompact") "YGPBVTBinary@@PBG@Z", address(&toBinaryCompact)},
    {R("toBinaryCompactNonAtomic") "YGPBVTBinary@@PBG@Z", address(&toBinaryCompactNonAtomic)},
    {R("binarySearch") "YGIPBEI0I@Z", address(&binarySearch)},
    {R("getRavaveStringLength") "YGIPBG@Z", address(&getRavaveStringLength)},
    {R("toString") "YGXPBGPAG@Z", address<void CVX_STDCALL(Text, char16_t*)>(&toString)},
    {R("toBstr") "YGPAGPBG@Z", address(&toBstr)},
    // Symbols, hashing and random numbers.
    {R("InsertSymbol") "YGPBGQBG@Z", address(&InsertSymbol)},
    {R("InsertSymbolWithLength") "YGPBGQBGI@Z", address(&InsertSymbolWithLength)},
    {R("HashValueString") "YGIQBG@Z", address(&HashValueString)},
    {R("randomInit") "YGXI@Z", address(&randomInit)},
    {R("random_0") "YGNXZ", address(&random_0)},
    {R("random_1") "YGII@Z", address(&random_1)},
    // Term layout and text.
    {R("sizeOfTerm") "YGIQBVrTypeLibrary@12@PBX@Z", address(&sizeOfTerm)},
    {R("stringOverrunCheck") "YGXQBXII@Z", address(&stringOverrunCheck)},
    {R("copyString2inline") "YGXQAXQBXII@Z", address(&copyString2inline)},
    {R("Length") "YGIPBU?$__list_struct@E@@I@Z", address(&Length)},
    {R("AllocListElementByType") "YGPBU?$__list_struct@E@@QBVrTypeLibrary@12@@Z",
     address(&AllocListElementByType)},
    {R("setMemory8") "YGXPAXE@Z", address(&setMemory8)},
    {R("setMemory16") "YGXPAXG@Z", address(&setMemory16)},
    {R("setMemory32") "YGXPAXI@Z", address(&setMemory32)},
    {R("setMemory64") "YGXPAXN@Z", address(&setMemory64)},
    {R("packCursor") "YGIII@Z", address(&packCursor)},
    {R("unpackCursor") "YGXIPAI0@Z", address(&unpackCursor)},
    // Comparison and unification.
    {R("compareTerms") "YG" RETURNS_COMPARE "QBVrTypeLibrary@12@PBX1@Z", address(&compareTerms)},
    {R("CompareTerms_Ravave") "YAXXZ", address(&cvxr_CompareTerms_Ravave)},
    {R("CompareTermsRavave") "YAXXZ", address(&cvxr_CompareTerms_Ravave)},
    {R("Comparison") "YG" RETURNS_COMPARE "PBVTBinary@@0@Z",
     address<CompareResultWord CVX_STDCALL(const TBinary*, const TBinary*)>(&Comparison)},
    {R("Comparison") "YG" RETURNS_COMPARE "PBVRObject@12@0@Z",
     address<CompareResultWord CVX_STDCALL(const RObject*, const RObject*)>(&Comparison)},
    {R("Comparison_I64") "YG" RETURNS_COMPARE "_J0@Z", address(&Comparison_I64)},
    {R("Comparison_U64") "YG" RETURNS_COMPARE "_K0@Z", address(&Comparison_U64)},
    {R("Unify") "YGXQBVrTypeLibrary@12@PBX1@Z", address(&Unify)},
    {R("MustUnify") "YGXQBVrTypeLibrary@12@PBX1@Z", address(&MustUnify)},
    {R("Error_TermsCannotBeMatched") "YGXQBVrTypeLibrary@12@PBX1@Z", address(&Error_TermsCannotBeMatched)},
    {R("Error_TermsCannotBeMatched2") "YGXQBVrTypeLibrary@12@PBXPBG@Z",
     address(&Error_TermsCannotBeMatched2)},
    // Units.
    {R("RunUnitInitialization") "YGIPAX@Z", address(&RunUnitInitialization)},
    {R("InitializationDictionaries") "YGIPAX@Z", address(&InitializationDictionaries)},
    {R("RunUnitTermination") "YGXPAX@Z", address(&RunUnitTermination)},
    {R("CVXDllGetHandleModule") "YGPAXXZ", address(&CVXDllGetHandleModule)},
    {R("buildModuleList") "YGPBU?$__list_struct@PBUmodule_t@RunTime@CVX@@@@XZ", address(&buildModuleList)},
    // The universal type and conversion.
    {R("toAny") "YGPBVanyTermValue@12@QBVrTypeLibrary@12@PBX@Z", address(&toAny)},
    {R("convertFromUniversalType") "YGPBXQBVrTypeLibrary@12@QBVanyTermValue@12@" BOOLEAN "@Z",
     address(&convertFromUniversalType)},
    {R("convertFromUniversalType2numericType") "YGXQBVrNumericTypeDescriptor_common@12@QBVanyTermValue@"
                                               "12@" BOOLEAN "PAX@Z",
     address(&convertFromUniversalType2numericType)},
    {R("generalConversion") "YGXQBVrTypeLibrary@12@0PBXI" BOOLEAN "QAX@Z", address(&generalConversion)},
// Fact databases.
#define DATABASE "QBVrTypeLibrary@12@"
#define TERM "TRTerm@12@"
#define OBJECT "QAVRObject@12@"
    {R("AssertANonDetermFactWCTS") "YGXI" TERM "PAVrFactList@12@II@Z", address(&AssertANonDetermFactWCTS)},
    {R("AssertZNonDetermFactWCTS") "YGXI" TERM "PAVrFactList@12@II@Z", address(&AssertZNonDetermFactWCTS)},
    {R("AssertAFullTermClassWCTS") "YGX" DATABASE TERM "@Z", address(&AssertAFullTermClassWCTS)},
    {R("AssertZFullTermClassWCTS") "YGX" DATABASE TERM "@Z", address(&AssertZFullTermClassWCTS)},
    {R("AssertAFullTermObjectWCTS") "YGX" DATABASE TERM OBJECT "@Z", address(&AssertAFullTermObjectWCTS)},
    {R("AssertZFullTermObjectWCTS") "YGX" DATABASE TERM OBJECT "@Z", address(&AssertZFullTermObjectWCTS)},
    {R("RetractAllFullTermClassWCTS") "YGX" DATABASE TERM "@Z", address(&RetractAllFullTermClassWCTS)},
    {R("RetractAllFullTermObjectWCTS") "YGX" DATABASE TERM OBJECT "@Z",
     address(&RetractAllFullTermObjectWCTS)},
    {R("RetractFullTermClassWCTS") "YGX" DATABASE TERM "@Z", address(&cvxr_RetractFullTermClassWCTS)},
    {R("RetractFullTermObjectWCTS") "YGX" DATABASE TERM OBJECT "@Z",
     address(&cvxr_RetractFullTermObjectWCTS)},
    {R("RetractClassFactWithAssignmentWCTS") "YGX" DATABASE "PAPA" TERM "@Z",
     address(&cvxr_RetractClassFactWithAssignmentWCTS)},
    {R("RetractObjectFactWithAssignmentWCTS") "YGX" DATABASE OBJECT "PAPA" TERM "@Z",
     address(&cvxr_RetractObjectFactWithAssignmentWCTS)},
    {R("FinishRetractWCTS") "YGXPAVrFactItem@12@PAPAV312@@Z", address(&FinishRetractWCTS)},
    {R("RetractFactDataBaseWCTS") "YGXQBVfactDbValue@12@@Z", address(&RetractFactDataBaseWCTS)},
    {R("Error_DetermFactIsAlreadyAsserted") "YAX" DATABASE "I@Z",
     address(&Error_DetermFactIsAlreadyAsserted)},
    {R("Error_SingleFactHasNoValue") "YAX" DATABASE "I@Z", address(&Error_SingleFactHasNoValue)},
    {R("checkNotInitializedSingleFact") "YGX" DATABASE "I0PBX@Z", address(&checkNotInitializedSingleFact)},
    {R("getSemiSingleOrDetermArityOneFactValue") "YGPBX" DATABASE "I0QAPBXPBX@Z",
     address(&getSemiSingleOrDetermArityOneFactValue)},
    {R("setFactArity1Value") "YGXQBVrFactFunctorDescriptor@12@" DATABASE "PBXQAPBX@Z",
     address(&setFactArity1Value)},
    {R("consultDatabase") "YGXPBVfactDbValue@12@PAVRInputStreamImpl@12@@Z", address(&consultDatabase)},
    {R("string2Database") "YGXPBVfactDbValue@12@PBG@Z", address(&string2Database)},
    {R("saveDatabase") "YGXPBVfactDbValue@12@PAVROutputStreamImpl@12@@Z", address(&saveDatabase)},
    {R("database2String") "YGPBGPBVfactDbValue@12@@Z", address(&database2String)},
#undef DATABASE
#undef TERM
#undef OBJECT
    // Monitors, dynamic binding, custom output.
    {linkNames::createMonitor, address(&createMonitor)},
    {linkNames::enterMonitor, address(&enterMonitor)},
    {linkNames::leaveMonitor, address(&leaveMonitor)},
    {linkNames::createEntryGuard, address(&createEntryGuard)},
    {linkNames::setSignaled, address(&setSignaled)},
    {linkNames::enterGuardedMonitor, address(&enterGuardedMonitor)},
    {R("LoadProcAddress") "YGP6GHXZQBGQBDPAP6GHXZ@Z", address(&LoadProcAddress)},
    {R("CustomOutputThread") "YGKPAX@Z", address(&CustomOutputThread)},
    // Objects.
    {R("AllocateObject") "YGPAEQBVRObjectClassDescriptorInfo@12@PAP6GXPAX@Z@Z", address(&AllocateObject)},
    {R("ConvertObject") "YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z", address(&ConvertObject)},
    {R("TryConvertObject") "YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
     address(&TryConvertObject)},
    {R("FirstBranchConvertObject") "YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
     address(&FirstBranchConvertObject)},
    {linkNames::toString, address<Text CVX_STDCALL(const rTypeLibrary*, std::uint32_t)>(&toString)},
    // The built-in predicates' names of functions that the compiler's routine table also names with
    // other pointer qualifiers or result types (the same functions: terms are one word either way).
    {linkNames::unify, address(&Unify)},
    {linkNames::mustUnify, address(&MustUnify)},
    {linkNames::compareTermsRavave, address(&cvxr_CompareTerms_Ravave)},
    {linkNames::toAny, address(&toAny)},
    // Binary forms of terms.
    {linkNames::toBinary, address(&toBinary)},
    {linkNames::binary2Term, address(&binary2Term)},
    {linkNames::tryBinary2Term, address(&tryBinary2Term)},
    {R("toBinary6x") "YGPBVTBinary@@QBVrTypeLibrary@12@PBX@Z", address(&toBinary6x)},
    {R("binary6x2Term") "YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z", address(&binary6x2Term)},
    // Terms read from text and from streams.
    {linkNames::string2Term, address(&string2Term)},
    {linkNames::tryString2Term, address(&tryString2Term)},
    {R("ParseFromStream") "YGPBXPBVrTypeLibrary@12@PAVRInputStreamImpl@12@I@Z", address(&ParseFromStream)},
// Formatted output and variable argument lists.
#define ARGUMENTS "PBVrEllipsisArguments@12@"
#define ANY_LIST "PBU?$__list_struct@PBVanyTermValue@RunTime@CVX@@@@"
    {R("format2Stream") "YGXPAVROutputStreamImpl@12@PBG" ARGUMENTS "@Z", address(&format2Stream)},
    {R("format2String") "YGPBGPBG" ARGUMENTS "@Z", address(&format2String)},
    {R("write2Stream") "YGXPAVROutputStreamImpl@12@II" ARGUMENTS "@Z", address(&write2Stream)},
    {R("write2String") "YGPBGII" ARGUMENTS "@Z", address(&write2String)},
    {R("fromEllipsis") "YG" ANY_LIST ARGUMENTS "@Z", address(&fromEllipsis)},
    {R("toEllipsis") "YG" ARGUMENTS ANY_LIST "@Z", address(&toEllipsis)},
    // The same two under the names the built-in predicates fromEllipsis and toEllipsis are bound to.
    {linkNames::fromEllipsis, address(&fromEllipsis)},
    {linkNames::toEllipsis, address(&toEllipsis)},
#undef ARGUMENTS
#undef ANY_LIST
};

#undef R
#undef BOOLEAN
#undef RETURNS_BOOLEAN
#undef RETURNS_COMPARE
#undef NUMERIC

bool byName(const RunTimeExport& a, const RunTimeExport& b) {
  return std::strcmp(a.decoratedName, b.decoratedName) < 0;
}

const RunTimeExport* sortedExports() {
  static const bool sorted = [] {
    std::sort(std::begin(rExports), std::end(rExports), byName);
    return true;
  }();
  (void)sorted;
  return rExports;
}

} // namespace

const RunTimeExport* runTimeExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(std::size(rExports));
  return sortedExports();
}

const void* findRunTimeExport(std::string_view decoratedName) {
  const RunTimeExport* table = sortedExports();
  const RunTimeExport* end = table + std::size(rExports);
  const RunTimeExport* it =
      std::lower_bound(table, end, decoratedName, [](const RunTimeExport& e, std::string_view name) {
        return std::string_view(e.decoratedName) < name;
      });
  return it != end && it->decoratedName == decoratedName ? it->address : nullptr;
}

} // namespace cvx::runtime
