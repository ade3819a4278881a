// The names that the compiler's built-in predicates are bound to resolve, through the kernel's and
// the run time's export tables, to the functions that implement them: a compiled program that
// calls fail, compare or a monitor entry binds to the right code.
#include "runtimeCore/builtinLinkNames.h"

#include "cvxkern/exportTable.h"
#include "cvxkern/kernel.h"
#include "cvxrun/comparisonExports.h"
#include "cvxrun/conversionExports.h"
#include "cvxrun/ellipsisExports.h"
#include "cvxrun/exportTable.h"
#include "cvxrun/monitorExports.h"
#include "cvxrun/termBinaryExports.h"
#include "cvxrun/termTextExports.h"
#include "cvxrun/termTextReadExports.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

// F is deduced from the argument, so functions of different signatures can share one table and be
// compared with the untyped address that an export lookup returns.
template <class F> const void* address(F* function) {
  return reinterpret_cast<const void*>(function);
}

struct boundName {
  const char* name;
  const void* function;
};

// Each name must resolve in the kernel's table and be absent from the run time's, so a name
// exported by the wrong library, or by both, is reported.
TEST(BuiltinLinkNames, KernelNamesResolveToTheEngineEntries) {
  const boundName cases[] = {
      {linkNames::runFail, address(&kernel::Run_Fail)},
      {linkNames::succeedRavave, address(&kernel::Succeed_Ravave)},
      {linkNames::errorExitRavave, address(&kernel::ErrorExit_Ravave)},
  };
  for (const boundName& c : cases) {
    EXPECT_EQ(kernel::findKernelExport(c.name), c.function) << c.name;
    EXPECT_EQ(findRunTimeExport(c.name), nullptr) << c.name;
  }
}

TEST(BuiltinLinkNames, RunTimeNamesResolveToTheirFunctions) {
  using Text = const char16_t*;
  // The toString row spells out its function type, which fixes the signature whose address is
  // taken; the other rows let the compiler deduce it.
  const boundName cases[] = {
      {linkNames::unify, address(&api::Unify)},
      {linkNames::mustUnify, address(&api::MustUnify)},
      {linkNames::compareTermsRavave, address(&api::cvxr_CompareTerms_Ravave)},
      {linkNames::toString, address<Text CVX_STDCALL(const rTypeLibrary*, std::uint32_t)>(&api::toString)},
      {linkNames::toBinary, address(&api::toBinary)},
      {linkNames::binary2Term, address(&api::binary2Term)},
      {linkNames::tryBinary2Term, address(&api::tryBinary2Term)},
      {linkNames::string2Term, address(&api::string2Term)},
      {linkNames::tryString2Term, address(&api::tryString2Term)},
      {linkNames::toAny, address(&api::toAny)},
      {linkNames::fromEllipsis, address(&api::fromEllipsis)},
      {linkNames::toEllipsis, address(&api::toEllipsis)},
      {linkNames::createMonitor, address(&api::createMonitor)},
      {linkNames::createEntryGuard, address(&api::createEntryGuard)},
      {linkNames::enterMonitor, address(&api::enterMonitor)},
      {linkNames::enterGuardedMonitor, address(&api::enterGuardedMonitor)},
      {linkNames::leaveMonitor, address(&api::leaveMonitor)},
      {linkNames::setSignaled, address(&api::setSignaled)},
  };
  // The mirror of the kernel test: the address must come from the run time's table, and the
  // kernel's lookup must give null for the same name.
  for (const boundName& c : cases) {
    EXPECT_EQ(findRunTimeExport(c.name), c.function) << c.name;
    EXPECT_EQ(kernel::findKernelExport(c.name), nullptr) << c.name;
  }
}

// Every name of the shared list is exported by its library; the system's CloseHandle by neither.
TEST(BuiltinLinkNames, TheListAgreesWithTheKernelTable) {
  // This walks the shared list itself, so an entry added there is covered at once, but only for
  // being exported at all. That a name leads to the right function is checked by the tables in the
  // two tests above, which need a new row for it. The checks do not stop the loop, and each prints
  // the name, so one run shows every entry that disagrees.
  for (const linkNames::builtinLinkName& entry : linkNames::allBuiltinLinkNames) {
    if (entry.exporter == linkNames::library::kernel) {
      EXPECT_NE(kernel::findKernelExport(entry.name), nullptr) << entry.name;
    }
    if (entry.exporter == linkNames::library::runTime) {
      EXPECT_NE(findRunTimeExport(entry.name), nullptr) << entry.name;
    }
    // A system name found in either table would mean that one of the two libraries exports a
    // function of its own under that name.
    if (entry.exporter == linkNames::library::system) {
      EXPECT_EQ(kernel::findKernelExport(entry.name), nullptr) << entry.name;
      EXPECT_EQ(findRunTimeExport(entry.name), nullptr) << entry.name;
    }
  }
}

} // namespace
} // namespace cvx::runtime
