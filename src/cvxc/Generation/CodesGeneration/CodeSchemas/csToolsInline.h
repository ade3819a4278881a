// What the schemas ask about a term before they choose its code: the outcomes its cut mode
// allows, whether values of a type compare inline, and whether a guarded term (the left operand
// of an or, the inner term of a not, the condition of an if-then-else, the operand of toBoolean)
// can be coded with inline backtracking: every way it fails is a test the compiler codes itself,
// which then jumps to the construct's failure label instead of calling the fail routine, and
// nothing in it leaves a backtrack point. The collection lists those tests' information objects.
//
// Only cut modes that mode analysis recorded are read; a term without one is taken to allow every
// outcome, so that it never qualifies for a form that relies on it.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/viCode.h"

#include <optional>
#include <vector>

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

// --- Outcomes -------------------------------------------------------------------------------
// The term's recorded cut mode; every outcome present when none is recorded.
cutMode::mode cutModeOf(const eTree::eTerm* term);
bool isAlwaysFail_cutMode(const cutMode::mode& mode);
bool isAlwaysSucceed_cutMode(const cutMode::mode& mode);
bool isErroneous_cutMode(const cutMode::mode& mode);
bool isDeterm_cutMode(const cutMode::mode& mode);
bool isDetermAndMayBeSucceededByCut_cutMode(const cutMode::mode& mode);
bool termAlwaysFails(const eTree::eTerm* term);
bool termAlwaysSucceeds(const eTree::eTerm* term);
bool termAlwaysSucceedsWithoutLeavingBackTrackPoint(const eTree::eTerm* term);
bool termCanFailAfterCut_mode(const eTree::eTerm* term);
bool isDeterm_eTerm(const eTree::eTerm* term);

// A test's failure: the inline-backtracking label when its information is collected in the
// current construct, else null (call the fail routine).
cgen::LocalLabel* _getFailCallKind(const eTree::eBaseInfo* info, const schemaParameter& parameter);
void code_DoFail(cgen::LocalLabel* failLabel);

// --- Inline comparison ----------------------------------------------------------------------
// Numbers, enumerations, objects, built-in types and foreign predicate values, also behind
// synonyms, boxes and type libraries; not compound domains, type variables, the universal type,
// or compiled predicate values.
bool is_InlineComparableType(const eTree::eTypeExpression* type);
bool typeCanBeComparedInline(const eTree::eTypeExpression* type);
bool typeNameCanBeComparedInline(const eTree::eTypeName* name);

// --- Inline backtracking ----------------------------------------------------------------------
enum class termCollectionContext { tcc_not = 1, tcc_or, tcc_ifthenelse, tcc_toboolean, tcc_others };
using termCollection = std::vector<const eTree::eBaseInfo*>;

// From the cut mode alone: the term never needs the failure label.
bool isTermOkForInlineBackTracking_ByMode(const eTree::eTerm* term);
std::optional<basicTypes::speciallyHandledPredicates>
_tryGetSpeciallyHandledPredicates_eMemberDeclaration(const eTree::eMemberDeclaration* member);
// A relation other than equality on inline-comparable operands.
bool isInlineRelationOperation_NotEQ(basicTypes::speciallyHandledPredicates predicate,
                                     eTree::eList<eTree::eTerm> arguments);
// The structural test of the gathering, collecting nothing.
bool isInlineBackTracking_eTerm(const eTree::eTerm* term);

// The guarded term's collection; nullopt when the term does not qualify or has no test. Marks
// cuts that need no code as it goes.
std::optional<termCollection> _tryGetCollectionForInlineBackTracking(const eTree::eTerm* term,
                                                                     bool cutAllowed,
                                                                     termCollectionContext context);
bool isTermInCollection(const eTree::eBaseInfo* info, const termCollection& collection);

} // namespace cvx::compiler::Generation::csTools
