// The run time's table of exports by decorated name: every name that compiled programs, the
// start-up object and the foundation library bind resolves (the compiled code's routines of the
// run time and the start-up object's imports), the table is sorted and unique, and the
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

// The routines of the compiled code's table whose library is the run time.
const char* const compilerRoutineNames[] = {
#define ROUTINE_cvxkern(decoratedName)
#define ROUTINE_cvxrun(decoratedName) decoratedName,
#define ROUTINE(kind, library, function, decoratedName, ...) ROUTINE_##library(decoratedName)
#include "runtimeCore/compiledCodeRoutines.def"
#undef ROUTINE
#undef ROUTINE_cvxkern
#undef ROUTINE_cvxrun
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
