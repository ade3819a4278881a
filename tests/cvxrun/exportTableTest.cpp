// The run time's table of exports by decorated name: every name that compiled programs, the
// start-up object and the foundation library bind resolves (a golden list written from the
// routine table and the start-up object's imports), the table is sorted and unique, and the
// calling convention is part of the name.
#include "cvxrun/exportTable.h"

#include "cvxkern/kernel.h"
#include "cvxrun/integerExports.h"
#include "cvxrun/numericExports.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace cvx::runtime {
namespace {

// The names of the compiler's routine table whose library is the run time, in its order.
const char* const compilerRoutineNames[] = {
    "?AssertAFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z",
    "?AssertZFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z",
    "?AssertAFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z",
    "?AssertZFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z",
    "?AssertANonDetermFactWCTS@RunTime@CVX@@YGXITRTerm@12@PAVrFactList@12@II@Z",
    "?AssertZNonDetermFactWCTS@RunTime@CVX@@YGXITRTerm@12@PAVrFactList@12@II@Z",
    "?Error_DetermFactIsAlreadyAsserted@RunTime@CVX@@YAXQBVrTypeLibrary@12@I@Z",
    "?Error_SingleFactHasNoValue@RunTime@CVX@@YAXQBVrTypeLibrary@12@I@Z",
    "?RetractAllFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z",
    "?RetractAllFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z",
    "?RetractFullTermClassWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@@Z",
    "?RetractFullTermObjectWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@TRTerm@12@QAVRObject@12@@Z",
    "?RetractClassFactWithAssignmentWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@PAPATRTerm@12@@Z",
    "?RetractObjectFactWithAssignmentWCTS@RunTime@CVX@@YGXQBVrTypeLibrary@12@QAVRObject@12@PAPATRTerm@12@@Z",
    "?FinishRetractWCTS@RunTime@CVX@@YGXPAVrFactItem@12@PAPAV312@@Z",
    "?RetractFactDataBaseWCTS@RunTime@CVX@@YGXQBVfactDbValue@12@@Z",
    "?ConvertII@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@H@12@0H@Z",
    "?ConvertIU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@H@12@PBV?$rNumericTypeDescriptor@I@12@H@Z",
    "?ConvertIR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@H@12@PBV?$rNumericTypeDescriptor@N@12@H@Z",
    "?ConvertUU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@I@12@0I@Z",
    "?ConvertUI@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@I@12@PBV?$rNumericTypeDescriptor@H@12@I@Z",
    "?ConvertUR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@I@12@PBV?$rNumericTypeDescriptor@N@12@I@Z",
    "?ConvertRR@RunTime@CVX@@YGNPBV?$rNumericTypeDescriptor@N@12@0N@Z",
    "?ConvertRI@RunTime@CVX@@YGHPBV?$rNumericTypeDescriptor@N@12@PBV?$rNumericTypeDescriptor@H@12@N@Z",
    "?ConvertRU@RunTime@CVX@@YGIPBV?$rNumericTypeDescriptor@N@12@PBV?$rNumericTypeDescriptor@I@12@N@Z",
    "?UniversalNumericConvert4_ravave@RunTime@CVX@@YGXPBVrNumericTypeDescriptor_common@12@0HPAX@Z",
    "?UniversalNumericConvert8_ravave@RunTime@CVX@@YGXPBVrNumericTypeDescriptor_common@12@0_JPAX@Z",
    "?Power@RunTime@CVX@@YGHHI@Z",
    "?Power@RunTime@CVX@@YGIII@Z",
    "?Power@RunTime@CVX@@YGNNN@Z",
    "?Power32@RunTime@CVX@@YGMMM@Z",
    "?Power64i@RunTime@CVX@@YG_J_JI@Z",
    "?Power64u@RunTime@CVX@@YG_K_KI@Z",
    "?InsertSymbol@RunTime@CVX@@YGPBGQBG@Z",
    "?sizeOfTerm@RunTime@CVX@@YGIQBVrTypeLibrary@12@PBX@Z",
    "?ErrorRangeSigned@RunTime@CVX@@YGXQBV?$rNumericTypeDescriptor@H@12@H@Z",
    "?ErrorRangeUnsigned@RunTime@CVX@@YGXQBV?$rNumericTypeDescriptor@I@12@I@Z",
    "?AllocListElementByType@RunTime@CVX@@YGPBU?$__list_struct@E@@QBVrTypeLibrary@12@@Z",
    "?addInteger64_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?addUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?subInteger64_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?subUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?mulInteger64_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?mulUnsigned64_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?int64div_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?uint64div_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?int64mod_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?uint64mod_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?int64rem_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?uint64rem_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?int64quot_ravave@RunTime@CVX@@YG_J_J0@Z",
    "?uint64quot_ravave@RunTime@CVX@@YG_K_K0@Z",
    "?stringOverrunCheck@RunTime@CVX@@YGXQBXII@Z",
    "?copyString2inline@RunTime@CVX@@YGXQAXQBXII@Z",
    "?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVTBinary@@0@Z",
    "?Comparison_I64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_J0@Z",
    "?Comparison_U64@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@_K0@Z",
    "?Comparison@RunTime@CVX@@YG?AW4compareResult@_builtIn_class@@PBVRObject@12@0@Z",
    "?Error_TermsCannotBeMatched@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBX1@Z",
    "?Error_TermsCannotBeMatched2@RunTime@CVX@@YGXQBVrTypeLibrary@12@PBXPBG@Z",
    "?AllocateObject@RunTime@CVX@@YGPAEQBVRObjectClassDescriptorInfo@12@PAP6GXPAX@Z@Z",
    "?ConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
    "?FirstBranchConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
    "?TryConvertObject@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z",
    "?convertFromUniversalType@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVanyTermValue@12@W4boolean@_builtIn_"
    "class@@@Z",
    "?convertFromUniversalType2numericType@RunTime@CVX@@YGXQBVrNumericTypeDescriptor_common@12@"
    "QBVanyTermValue@12@W4"
    "boolean@_builtIn_class@@PAX@Z",
    "?generalConversion@RunTime@CVX@@YGXQBVrTypeLibrary@12@0PBXIW4boolean@_builtIn_class@@QAX@Z",
    "?checkNotInitializedSingleFact@RunTime@CVX@@YGXQBVrTypeLibrary@12@I0PBX@Z",
    "?getSemiSingleOrDetermArityOneFactValue@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@I0QAPBXPBX@Z",
    "?setFactArity1Value@RunTime@CVX@@YGXQBVrFactFunctorDescriptor@12@QBVrTypeLibrary@12@PBXQAPBX@Z",
    "?LoadProcAddress@RunTime@CVX@@YGP6GHXZQBGQBDPAP6GHXZ@Z",
};

// The start-up object's imports from the run time.
const char* const startUpImports[] = {
    "?RunUnitInitialization@RunTime@CVX@@YGIPAX@Z",
    "?InitializationDictionaries@RunTime@CVX@@YGIPAX@Z",
    "?RunUnitTermination@RunTime@CVX@@YGXPAX@Z",
    "?CVXDllGetHandleModule@RunTime@CVX@@YGPAXXZ",
};

TEST(RunTimeExportTable, EveryRoutineOfTheCompilersTableResolves) {
  for (const char* name : compilerRoutineNames) EXPECT_NE(findRunTimeExport(name), nullptr) << name;
  for (const char* name : startUpImports) EXPECT_NE(findRunTimeExport(name), nullptr) << name;
}

TEST(RunTimeExportTable, IsSortedUniqueAndFindsEveryRow) {
  std::uint32_t count = 0;
  const RunTimeExport* table = runTimeExports(&count);
  ASSERT_GT(count, 0u);
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_NE(table[i].address, nullptr) << table[i].decoratedName;
    EXPECT_EQ(findRunTimeExport(table[i].decoratedName), table[i].address) << table[i].decoratedName;
    if (i > 0) {
      EXPECT_LT(std::strcmp(table[i - 1].decoratedName, table[i].decoratedName), 0);
    }
  }
}

// Exports of the run time that no routine of the compiler's table binds, with the routine each
// name must reach; the names are spelled by hand and checked with llvm-undname.
TEST(RunTimeExportTable, ArithmeticOutsideTheCompilersTableResolves) {
  const struct {
    const char* name;
    const void* routine;
  } rows[] = {
      {"?int64div32@RunTime@CVX@@YGXPB_JHPAPB_JPAH@Z", reinterpret_cast<const void*>(&api::int64div32)},
      {"?int64xReal@RunTime@CVX@@YGPB_JPB_JN@Z", reinterpret_cast<const void*>(&api::int64xReal)},
      {"?addInteger64@RunTime@CVX@@YGPB_JPB_J0@Z", reinterpret_cast<const void*>(&api::addInteger64)},
      {"?subUnsigned64@RunTime@CVX@@YGPB_KPB_K0@Z", reinterpret_cast<const void*>(&api::subUnsigned64)},
      {"?roundToInteger64@RunTime@CVX@@YG_JN@Z", reinterpret_cast<const void*>(&api::roundToInteger64)},
      {"?abs_iu@RunTime@CVX@@YGIH@Z", reinterpret_cast<const void*>(&api::abs_iu)},
  };
  for (const auto& row : rows) EXPECT_EQ(findRunTimeExport(row.name), row.routine) << row.name;
}

TEST(RunTimeExportTable, UnknownNamesAndOtherConventionsAreNotFound) {
  const char* const unknown[] = {
      "",
      "?InsertSymbol@RunTime@CVX@@YAPBGQBG@Z", // cdecl spelling of a stdcall export
      "?InsertSymbol@RunTime@CVX@@YGPBGQBG@",  // cut short
      "?Run_Fail@Kernel@CVX@@YAXXZ",           // the kernel's, not the run time's
      "?Nothing@RunTime@CVX@@YGXXZ",
  };
  for (const char* name : unknown) EXPECT_EQ(findRunTimeExport(name), nullptr) << name;
}

} // namespace
} // namespace cvx::runtime
