// The table from decorated name to address of every run-time export (see exportTable.h). The
// routines compiled code calls come from their shared table (runtimeCore/compiledCodeRoutines.def);
// names that built-in predicates are bound to come from the shared list of link names; the others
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
#include "runtimeCore/sortedExportTable.h"
#include "streamExports.h"
#include "stringExports.h"
#include "symbolAndRandomExports.h"
#include "termBinaryExports.h"
#include "termLayoutExports.h"
#include "termTextExports.h"
#include "termTextReadExports.h"
#include "unitExports.h"

namespace cvx::runtime {
namespace {

using namespace api;

// Builds, at compile time, one table that joins each decorated name to the address of the function
// behind it. Rows come from the shared routine list, expanded by a macro for this library only,
// and from entries written out below with short macros for the recurring parts of a name. The rows
// are gathered in rEntries and handed to sortedExportTable, which supplies both the array returned
// by runTimeExports and the search behind findRunTimeExport. A name must agree with the function's
// real convention and parameters, because callers bind by the name alone.
#define R(name) "?" name "@RunTime@CVX@@"
// In this scheme W4 introduces an enumeration, followed by its name from the inside out, with a
// double @ closing the scope. Used bare it stands for a parameter, as in the two replace entries.
// The macros are string literals, so adjacent pieces join without any separator.
#define BOOLEAN "W4boolean@_builtIn_class@@"
// A result of enumeration type takes an extra ?A that a parameter does not have, hence a second
// macro. For isAlpha the pieces join to ?isAlpha@RunTime@CVX@@YG?AW4boolean@_builtIn_class@@PBG@Z:
// stdcall, a boolean result, one pointer to constant 16-bit characters, then @ to end the
// parameters and Z to end the name.
#define RETURNS_BOOLEAN "?A" BOOLEAN
// Digits in the names below refer back to something already spelled out. Inside a type name, 0 is
// the function's name, 1 RunTime and 2 CVX, so @12@ means the scope RunTime inside CVX. Standing
// alone among the parameters, a digit repeats an earlier longer parameter: in compareTerms the
// final 1 repeats PBX, the second parameter. Adding or reordering parameters can therefore change
// digits further on.
#define RETURNS_COMPARE "?AW4compareResult@_builtIn_class@@"
// ?$ opens a template name, t is the code of its argument, and the @ after it closes the argument
// list. NUMERIC("N") is the descriptor for double and NUMERIC("H") the one for int;
// checkIntegralRange combines the latter with I, an unsigned value.
#define NUMERIC(t) "V?$rNumericTypeDescriptor@" t "@12@"

using Text = const char16_t*;
using Boolean = LanguageBoolean;

// The overloads that compiled code calls, each under the name the routine table gives it.
constexpr std::int32_t(CVX_STDCALL* PowerInteger)(std::int32_t, std::uint32_t) = &Power;
// &Power alone names a whole overload set. The exact pointer type on the left selects one member,
// and the routine table can then refer to it by a single plain identifier.
constexpr std::uint32_t(CVX_STDCALL* PowerUnsigned)(std::uint32_t, std::uint32_t) = &Power;
constexpr double(CVX_STDCALL* PowerReal)(double, double) = &Power;
// The same selection by parameter types: this one compares two binaries and the next two objects,
// and both yield a result word. A mismatch with the declared overloads stops the build instead of
// binding the wrong function.
constexpr CompareResultWord(CVX_STDCALL* ComparisonOfBinaries)(const TBinary*, const TBinary*) = &Comparison;
constexpr CompareResultWord(CVX_STDCALL* ComparisonOfObjects)(const RObject*, const RObject*) = &Comparison;

// Rows marked cvxkern expand to nothing at all, not even a comma, so they leave no trace in this
// table.
#define RUN_TIME_ROUTINE_cvxkern(function, decoratedName)
// The comma belongs to the expansion, so that skipped rows cannot leave an empty element behind.
// ROUTINE pastes the library column onto the macro name: a row (kind, cvxrun, f, "n") becomes
// exported("n", f), and its remaining columns are dropped. A library name without a macro of its
// own fails to compile rather than vanishing silently.
#define RUN_TIME_ROUTINE_cvxrun(function, decoratedName) exported(decoratedName, function),

// Entries may stand in any order here, since the finished table is sorted afterwards. Where a
// function is overloaded, as with create, replace, InitInputParser and toString, the explicit
// function type given to exported picks the overload and must match the name beside it. One
// function may appear under several names: cvxr_CompareTerms_Ravave has three entries here.
// ROUTINE is defined just around the include, in the middle of the initializer, so its rows become
// ordinary elements.
constexpr std::tuple rEntries{
// The routines compiled code calls.
#define ROUTINE(kind, library, function, decoratedName, ...)                                                 \
  RUN_TIME_ROUTINE_##library(function, decoratedName)
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
    // Binaries: compression, checksum, reals inside binaries.
    exported(R("CompressBinary") "YGPBVTBinary@@PBV3@@Z", &CompressBinary),
    exported(R("ExpandBinary") "YGPBVTBinary@@PBV3@@Z", &ExpandBinary),
    exported(R("ExpandBinaryNonAtomic") "YGPBVTBinary@@PBV3@@Z", &ExpandBinaryNonAtomic),
    exported(R("Crc32Binary_ii") "YGIPBXH@Z", &Crc32Binary_ii),
    exported(R("Crc32Binary_i") "YGIPBVTBinary@@@Z", &Crc32Binary_i),
    exported(R("SetReal") "YGXPAVTBinary@@IN@Z", &SetReal),
    exported(R("GetReal") "YGNPBVTBinary@@I@Z", &GetReal),
    // Entries in the compiled-predicate convention.
    exported(R("getReal10_Ravave") "YAXXZ", &cvxr_getReal10_Ravave),
    exported(R("HashValueString_Ravave") "YAXXZ", &cvxr_HashValueString_Ravave),
    // 64-bit arithmetic, powers, rounding and bit operations.
    exported(R("addInteger64") "YGPB_JPB_J0@Z", &addInteger64),
    exported(R("subInteger64") "YGPB_JPB_J0@Z", &subInteger64),
    exported(R("addUnsigned64") "YGPB_KPB_K0@Z", &addUnsigned64),
    exported(R("subUnsigned64") "YGPB_KPB_K0@Z", &subUnsigned64),
    exported(R("int64div32") "YGXPB_JHPAPB_JPAH@Z", &int64div32),
    exported(R("int64xReal") "YGPB_JPB_JN@Z", &int64xReal),
    exported(R("roundToInteger") "YGHN@Z", &roundToInteger),
    exported(R("roundToInteger64") "YG_JN@Z", &roundToInteger64),
    exported(R("roundToUnsigned") "YGIN@Z", &roundToUnsigned),
    exported(R("roundToUnsigned64") "YG_KN@Z", &roundToUnsigned64),
    exported(R("abs_ii") "YGHH@Z", &abs_ii),
    exported(R("abs_iu") "YGIH@Z", &abs_iu),
    exported(R("bitAnd") "YGIII@Z", &bitAnd),
    exported(R("bitOr") "YGIII@Z", &bitOr),
    exported(R("bitXor") "YGIII@Z", &bitXor),
    exported(R("bitNot") "YGII@Z", &bitNot),
    exported(R("bitLeft") "YGIII@Z", &bitLeft),
    exported(R("bitRight") "YGIII@Z", &bitRight),
    // Numeric domains.
    exported(R("checkRealRange") "YGXPB" NUMERIC("N") "N@Z", &checkRealRange),
    exported(R("checkIntegralRange") "YGXPB" NUMERIC("H") "I@Z", &checkIntegralRange),
    // Reals.
    exported(R("ln") "YGNN@Z", &ln),
    exported(R("log") "YGNN@Z", &api::log),
    exported(R("exp") "YGNN@Z", &api::exp),
    exported(R("sqrt") "YGNN@Z", &api::sqrt),
    exported(R("round") "YGNN@Z", &api::round),
    exported(R("trunc") "YGNN@Z", &api::trunc),
    exported(R("sin") "YGNN@Z", &api::sin),
    exported(R("cos") "YGNN@Z", &api::cos),
    exported(R("tan") "YGNN@Z", &api::tan),
    exported(R("arctan") "YGNN@Z", &arctan),
    exported(R("abs_rr") "YGNN@Z", &abs_rr),
    exported(R("GetFPUcontrol87") "YGGXZ", &GetFPUcontrol87),
    exported(R("GetFPUcontrol") "YGIXZ", &GetFPUcontrol),
    // Streams.
    exported(R("InitWrite") "YGPAVROutputStreamImpl@12@PAVRBufferProvider@12@@Z", &InitWrite),
    exported(R("writeBytes2Stream") "YGXPAVROutputStreamImpl@12@PBXI@Z", &writeBytes2Stream),
    exported<RInputStreamImpl * CVX_STDCALL(RROBufferProvider*)>(
        R("InitInputParser") "YGPAVRInputStreamImpl@12@PAVRROBufferProvider@12@@Z", &InitInputParser),
    exported<RInputStreamImpl * CVX_STDCALL(RROBufferProvider*, const std::uint8_t*, std::uint32_t)>(
        R("InitInputParser") "YGPAVRInputStreamImpl@12@PAVRROBufferProvider@12@PBEI@Z", &InitInputParser),
    exported(R("ungetChar") "YGXPAVRInputStreamImpl@12@@Z", &ungetChar),
    exported(R("ParseChar") "YGGPAVRInputStreamImpl@12@@Z", &ParseChar),
    exported(R("ParseBytes") "YGPBXPAVRInputStreamImpl@12@I@Z", &ParseBytes),
    exported(R("ParseString") "YGPBGPAVRInputStreamImpl@12@I@Z", &ParseString),
    exported(R("ParseLine") "YGPBGPAVRInputStreamImpl@12@@Z", &ParseLine),
    // Strings and binaries.
    exported<Text CVX_STDCALL(std::uint32_t)>(R("create") "YGPBGI@Z", &create),
    exported<Text CVX_STDCALL(std::uint32_t, Text)>(R("create") "YGPBGIPBG@Z", &create),
    exported(R("create8") "YGPBDI@Z", &create8),
    exported(R("search") "YG" RETURNS_BOOLEAN "PBG0PAI@Z", &search),
    exported(R("searchch") "YG" RETURNS_BOOLEAN "PBGGPAI@Z", &searchch),
    exported(R("searchBack") "YG" RETURNS_BOOLEAN "PBG0PAI@Z", &searchBack),
    exported(R("searchBackCh") "YGIPBGG@Z", &searchBackCh),
    exported(R("searchForChar") "YGIPBGGI@Z", &searchForChar),
    exported(R("searchForChar8") "YGIPBDDI@Z", &searchForChar8),
    exported<Text CVX_STDCALL(Text, Text, Text, std::int32_t, Boolean)>(
        R("replace") "YGPBGPBG00H" BOOLEAN "@Z", &replace),
    exported<Text CVX_STDCALL(Text, Text, Text, std::int32_t, Boolean, std::uint32_t*)>(
        R("replace") "YGPBGPBG00H" BOOLEAN "PAI@Z", &replace),
    exported(R("trimFront") "YGPBGPBG@Z", &trimFront),
    exported(R("trimLast") "YGPBGPBG@Z", &trimLast),
    exported(R("trimInner") "YGPBGPBG@Z", &trimInner),
    exported(R("isAlpha") "YG" RETURNS_BOOLEAN "PBG@Z", &isAlpha),
    exported(R("compareN") "YGHPBG0I@Z", &compareN),
    exported(R("frontToken") "YG" RETURNS_BOOLEAN "PBGPAPBG1@Z", &frontToken),
    exported(R("tryCheckPosition") "YGXIPBG@Z", &tryCheckPosition),
    exported(R("toStringCompact") "YGPBGPBVTBinary@@@Z", &toStringCompact),
    exported(R("toBinaryCompact") "YGPBVTBinary@@PBG@Z", &toBinaryCompact),
    exported(R("toBinaryCompactNonAtomic") "YGPBVTBinary@@PBG@Z", &toBinaryCompactNonAtomic),
    exported(R("binarySearch") "YGIPBEI0I@Z", &binarySearch),
    exported(R("getRavaveStringLength") "YGIPBG@Z", &getRavaveStringLength),
    exported<void CVX_STDCALL(Text, char16_t*)>(R("toString") "YGXPBGPAG@Z", &toString),
    exported(R("toBstr") "YGPAGPBG@Z", &toBstr),
    // Symbols, hashing and random numbers.
    exported(R("InsertSymbolWithLength") "YGPBGQBGI@Z", &InsertSymbolWithLength),
    exported(R("HashValueString") "YGIQBG@Z", &HashValueString),
    exported(R("randomInit") "YGXI@Z", &randomInit),
    exported(R("random_0") "YGNXZ", &random_0),
    exported(R("random_1") "YGII@Z", &random_1),
    // Term layout and text.
    exported(R("Length") "YGIPBU?$__list_struct@E@@I@Z", &Length),
    exported(R("setMemory8") "YGXPAXE@Z", &setMemory8),
    exported(R("setMemory16") "YGXPAXG@Z", &setMemory16),
    exported(R("setMemory32") "YGXPAXI@Z", &setMemory32),
    exported(R("setMemory64") "YGXPAXN@Z", &setMemory64),
    exported(R("packCursor") "YGIII@Z", &packCursor),
    exported(R("unpackCursor") "YGXIPAI0@Z", &unpackCursor),
    // Comparison and unification.
    exported(R("compareTerms") "YG" RETURNS_COMPARE "QBVrTypeLibrary@12@PBX1@Z", &compareTerms),
    exported(R("CompareTerms_Ravave") "YAXXZ", &cvxr_CompareTerms_Ravave),
    exported(R("CompareTermsRavave") "YAXXZ", &cvxr_CompareTerms_Ravave),
    exported(R("Unify") "YGXQBVrTypeLibrary@12@PBX1@Z", &Unify),
    exported(R("MustUnify") "YGXQBVrTypeLibrary@12@PBX1@Z", &MustUnify),
    // Units.
    exported(R("RunUnitInitialization") "YGIPAX@Z", &RunUnitInitialization),
    exported(R("InitializationDictionaries") "YGIPAX@Z", &InitializationDictionaries),
    exported(R("RunUnitTermination") "YGXPAX@Z", &RunUnitTermination),
    exported(R("CVXDllGetHandleModule") "YGPAXXZ", &CVXDllGetHandleModule),
    exported(R("buildModuleList") "YGPBU?$__list_struct@PBUmodule_t@RunTime@CVX@@@@XZ", &buildModuleList),
    // The universal type and conversion.
    exported(R("toAny") "YGPBVanyTermValue@12@QBVrTypeLibrary@12@PBX@Z", &toAny),
    // Fact databases.
    exported(R("consultDatabase") "YGXPBVfactDbValue@12@PAVRInputStreamImpl@12@@Z", &consultDatabase),
    exported(R("string2Database") "YGXPBVfactDbValue@12@PBG@Z", &string2Database),
    exported(R("saveDatabase") "YGXPBVfactDbValue@12@PAVROutputStreamImpl@12@@Z", &saveDatabase),
    exported(R("database2String") "YGPBGPBVfactDbValue@12@@Z", &database2String),
    // Monitors, dynamic binding, custom output.
    exported(linkNames::createMonitor, &createMonitor),
    exported(linkNames::enterMonitor, &enterMonitor),
    exported(linkNames::leaveMonitor, &leaveMonitor),
    exported(linkNames::createEntryGuard, &createEntryGuard),
    exported(linkNames::setSignaled, &setSignaled),
    exported(linkNames::enterGuardedMonitor, &enterGuardedMonitor),
    exported(R("CustomOutputThread") "YGKPAX@Z", &CustomOutputThread),
    // Terms as text.
    exported<Text CVX_STDCALL(const rTypeLibrary*, std::uint32_t)>(linkNames::toString, &toString),
    // The built-in predicates' names of functions that the compiler's routine table also names with
    // other pointer qualifiers or result types (the same functions: terms are one word either way).
    exported(linkNames::unify, &Unify),
    exported(linkNames::mustUnify, &MustUnify),
    exported(linkNames::compareTermsRavave, &cvxr_CompareTerms_Ravave),
    exported(linkNames::toAny, &toAny),
    // Binary forms of terms.
    exported(linkNames::toBinary, &toBinary),
    exported(linkNames::binary2Term, &binary2Term),
    exported(linkNames::tryBinary2Term, &tryBinary2Term),
    exported(R("toBinary6x") "YGPBVTBinary@@QBVrTypeLibrary@12@PBX@Z", &toBinary6x),
    exported(R("binary6x2Term") "YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z", &binary6x2Term),
    // Terms read from text and from streams.
    exported(linkNames::string2Term, &string2Term),
    exported(linkNames::tryString2Term, &tryString2Term),
    exported(R("ParseFromStream") "YGPBXPBVrTypeLibrary@12@PAVRInputStreamImpl@12@I@Z", &ParseFromStream),
// Formatted output and variable argument lists.
#define ARGUMENTS "PBVrEllipsisArguments@12@"
#define ANY_LIST "PBU?$__list_struct@PBVanyTermValue@RunTime@CVX@@@@"
    exported(R("format2Stream") "YGXPAVROutputStreamImpl@12@PBG" ARGUMENTS "@Z", &format2Stream),
    exported(R("format2String") "YGPBGPBG" ARGUMENTS "@Z", &format2String),
    exported(R("write2Stream") "YGXPAVROutputStreamImpl@12@II" ARGUMENTS "@Z", &write2Stream),
    exported(R("write2String") "YGPBGII" ARGUMENTS "@Z", &write2String),
    exported(R("fromEllipsis") "YG" ANY_LIST ARGUMENTS "@Z", &fromEllipsis),
    exported(R("toEllipsis") "YG" ARGUMENTS ANY_LIST "@Z", &toEllipsis),
    // The same two under the names the built-in predicates fromEllipsis and toEllipsis are bound to.
    exported(linkNames::fromEllipsis, &fromEllipsis),
    exported(linkNames::toEllipsis, &toEllipsis),
#undef ARGUMENTS
#undef ANY_LIST
};

#undef RUN_TIME_ROUTINE_cvxkern
#undef RUN_TIME_ROUTINE_cvxrun

#undef R
#undef BOOLEAN
#undef RETURNS_BOOLEAN
#undef RETURNS_COMPARE
#undef NUMERIC

using runTimeTable = sortedExportTable<RunTimeExport, rEntries>;

} // namespace

// The number of rows is stored through count, which must point to writable memory. The returned
// array belongs to the table itself and is not to be freed.
const RunTimeExport* runTimeExports(std::uint32_t* count) {
  *count = static_cast<std::uint32_t>(runTimeTable::size);
  return runTimeTable::table;
}

// The whole decorated name is the key, so overloads stay distinct: the two create entries differ
// only in YGPBGI@Z against YGPBGIPBG@Z. A bare name such as create matches no row.
const void* findRunTimeExport(std::string_view decoratedName) {
  return runTimeTable::find(decoratedName);
}

} // namespace cvx::runtime
