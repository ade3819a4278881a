// The state of one translation run into the semantic tree, kept in one object: the translator's
// facts for the source file being translated (its goal, options, term context, pending fact
// functors, current namespace, pending entry guard) and the conditional blocks waiting for a
// decision. `initiate` resets the translator's share at the start of each source file; the
// store's `cleanup` empties the blocks at its end; tests reset the whole object.
#pragma once

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/yTree/yTree.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cvx::compiler::y2eTranslator {

using basicTypes::cursor;
using eTree::namespacePath;

// Where a term stands: it decides where the final ellipsis, try terms and anonymous predicates
// are allowed.
enum class termContext : std::uint8_t { tc_none = 1, tc_clause, tc_factinitialization };

// A scope found by a condition's calculation, with the cursor of its first use.
using scopeDependency = std::pair<eTree::eScope*, cursor>;
using scopeDependencyList = std::vector<scopeDependency>;

// The condition of a conditional unit: a formula, or an #export test of scope expressions.
struct conditionalUnitExpression {
  enum class Kind : std::uint8_t { ifformula = 1, ifdirective };
  Kind kind = Kind::ifformula;
  const eTree::eTerm* formula = nullptr;          // ifformula
  cursor exportCursor;                            // ifdirective: the #export test's position
  std::vector<const eTree::eScopeExpr*> exported; // ifdirective
};

// A stored conditional block: a unit between the units of a file (external) or a section in a
// scope body (internal).
struct conditionalBlock {
  enum class Kind : std::uint8_t { external = 1, internal };
  Kind kind = Kind::external;
  std::uint64_t number = 0; // the order of storing; identifies the block
  cursor position;
  // external
  namespacePath nameSpace;
  conditionalUnitExpression condition;
  yTree::yList<yTree::yUnit> thenUnits, elseUnits;
  const yTree::yUnit* nextSignificantUnit = nullptr; // nullptr: none
  // internal
  const eTree::eTerm* formula = nullptr;
  yTree::yList<yTree::yScopeBodyItem> thenItems, elseItems;
  eTree::eScope* scope = nullptr;
};

// The place of a waiting block: the blocks moved in by a later pass come first, then the order of
// storing.
struct waitingOrder {
  std::uint64_t pass = 0;
  std::uint64_t number = 0;
  friend bool operator<(const waitingOrder& a, const waitingOrder& b) {
    return a.pass != b.pass ? a.pass > b.pass : a.number < b.number;
  }
};

// A block waiting for a decision with the look-up errors its last calculation recorded, which a
// pass that decides nothing reports.
struct waitingBlock {
  conditionalBlock block;
  std::vector<calculate::recordedError> errors;
};

// How deep anonymous predicates may nest in one another. Each one becomes a predicate of its own
// whose clause holds the closures of those inside it, and the later phases walk and normalise
// every such clause: their work and memory grow with the square of the nesting, so a deeper
// nesting gets the limit's error (c750) at the anonymous predicate past it.
constexpr std::uint32_t anonymousPredicateNestingLimit = 1000;

struct y2eTranslatorState {
  // --- The translator (reset by initiate) ---------------------------------------------------------
  std::optional<cursor> goalcursor;
  // Binary files read by #bininclude during this source file, by file name.
  std::vector<std::pair<std::u16string, const eTree::eLiteral*>> binincluderesulthash;
  termContext termcontext = termContext::tc_none;
  // The anonymous predicates being translated around the current term: the nesting is bounded
  // (anonymousPredicateNestingLimit).
  std::uint32_t anonymousPredicateDepth = 0;
  compilerOptions* options = nullptr; // unset until the first initiate
  std::vector<const eTree::eMemberDeclaration*> classfactfunctor_nd;
  std::optional<cursor> firstclassfactfunctorcursor_det;
  std::vector<const eTree::eMemberDeclaration*> objectfactfunctor_nd;
  std::optional<cursor> firstobjectfactfunctorcursor_det;
  // The clause family being translated, whose "name/arity" anonymous predicates are named after
  // (composed only when one is met); no name before the first family of the source file.
  eTree::eSymbol equitantFamilyName = nullptr;
  std::uint32_t equitantFamilyArity = 0;
  namespacePath currentnamespace_fv; // the root path once set
  const yTree::yClause* currententryguard_y = nullptr;
  // How many `erroneous` values were translated: the clauses of an implementation that made one
  // are marked (eClassImplementationScope::clausesHoldErroneous).
  std::uint64_t erroneousValuesMade = 0;
  // The main source file includes no file, so every interface and class it declares is its own
  // and can be released with it (made in the file region, never recorded for a later file).
  bool declarationsEndWithFile = false;

  // --- The conditional-block store (emptied by its cleanup) ---------------------------------------
  std::vector<conditionalBlock> temp_conditionalblocks;   // stored since the last pass, in order
  std::map<waitingOrder, waitingBlock> conditionalblocks; // waiting for a decision, front first
  // The waiting blocks a pass tries; the others wait for a name (waitersOf) and are known to be
  // undecided until it is declared or look-ups change.
  std::set<waitingOrder> awakeBlocks;
  std::unordered_map<eTree::eSymbol, std::vector<waitingOrder>> waitersOf;
  std::uint64_t blocksStored = 0;
  std::uint64_t blockPasses = 0;
};

// The state of the run. Read inline, without a guard of first use: the translator asks for it at
// every term.
extern y2eTranslatorState translatorState;
inline y2eTranslatorState& state() {
  return translatorState;
}
// The translator's share back to its start, with the options given (initiate_data).
void initiate_data(compilerOptions* options);
// The store's share emptied.
void clearConditionalBlocks();
// The whole object back to program start (tests).
void resetState();

// The name anonymous predicates take: "name/arity" of the clause family being translated (of the
// last one after its clauses), empty before the first family of the source file.
std::u16string enclosingFamilyName();

// The options of the source file being translated; an internal error before any initiate.
compilerOptions& currentOptions();

// The root namespace path: the one name "\" at the predefined cursor, made once per run.
namespacePath rootNamespacePath();
eTree::eSymbol rootNamespaceSymbol();

} // namespace cvx::compiler::y2eTranslator
