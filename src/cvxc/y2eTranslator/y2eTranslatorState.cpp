// The translation run's state object and its resets.
#include "cvxc/y2eTranslator/y2eTranslatorState.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTreeMake.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::y2eTranslator {

// Defined at namespace scope, so state() reaches it without the first-use check that a
// function-local static would need.
y2eTranslatorState translatorState;

eTree::eSymbol rootNamespaceSymbol() {
  // Interned once and kept, so _mk_TypeName can compare name symbols with it by a plain ==.
  static const eTree::eSymbol root = runtime::InsertSymbol(u"\\");
  return root;
}

// One path for the run, made again only when a test has released the run region since.
namespacePath rootNamespacePath() {
  eTree::eRegion& run = eTree::runRegion();
  static namespacePath path;
  static std::optional<std::uint64_t> madeAtRelease;
  // The optional starts empty and differs from every count, so the first call builds the path. A
  // path made at count 0 is served until the count becomes 1, then it is built again.
  if (madeAtRelease != run.releaseCount()) {
    // The static path outlives a single source file, so its nodes are made under a guard for the
    // run region.
    eTree::regionGuard inRun(run);
    const eTree::eNamespaceName* root = eTree::mk_eNamespaceName(basicTypes::_createPredefinedCursor(),
                                                                 eTree::eName{rootNamespaceSymbol(), u"\\"});
    path = eTree::mkList<eTree::eNamespaceName>({root});
    madeAtRelease = run.releaseCount();
  }
  return path;
}

std::u16string enclosingFamilyName() {
  const y2eTranslatorState& s = state();
  if (!s.equitantFamilyName) return {};
  return std::u16string(s.equitantFamilyName) + u"/" + decimalText(s.equitantFamilyArity);
}

void initiate_data(compilerOptions* options) {
  // Fields are reset one by one because the conditional blocks, their counters and
  // erroneousValuesMade share this object and must keep their values here.
  y2eTranslatorState& s = state();
  s.goalcursor.reset();
  s.binincluderesulthash.clear();
  s.termcontext = termContext::tc_none;
  s.anonymousPredicateDepth = 0;
  s.options = options;
  s.classfactfunctor_nd.clear();
  s.firstclassfactfunctorcursor_det.reset();
  s.objectfactfunctor_nd.clear();
  s.firstobjectfactfunctorcursor_det.reset();
  s.equitantFamilyName = nullptr;
  s.equitantFamilyArity = 0;
  s.currentnamespace_fv = rootNamespacePath();
  s.currententryguard_y = nullptr;
  s.declarationsEndWithFile = false;
}

void clearConditionalBlocks() {
  y2eTranslatorState& s = state();
  s.temp_conditionalblocks.clear();
  s.conditionalblocks.clear();
  // awakeBlocks and waitersOf hold keys of conditionalblocks, so they are emptied together with
  // it. blocksStored and blockPasses go on counting.
  s.awakeBlocks.clear();
  s.waitersOf.clear();
}

void resetState() {
  // This also nulls the options, so currentOptions reports an internal error until initiate_data
  // runs again.
  state() = y2eTranslatorState{};
}

compilerOptions& currentOptions() {
  if (!state().options)
    messageMgr::internalError2(basicTypes::_createPredefinedCursor(),
                               u"y2eTranslator: the options are read before any initiate");
  return *state().options;
}

} // namespace cvx::compiler::y2eTranslator
