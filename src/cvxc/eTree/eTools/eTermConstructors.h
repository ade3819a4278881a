// Constructors of terms the later passes make themselves: conjunctions and disjunctions with
// their simplifications (and the unreachable-code warning for what a fail term cuts off),
// constants, succeed and fail terms, generated variable names, and the reset of the generated
// name and meta-variable counters at the start of each source file.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>
#include <vector>

namespace cvx::compiler::eTree::eTools {

// The plain rules: code-free succeed terms and noterm disappear.
const eTerm* _mk_andTerm(const eTerm* a, const eTerm* b);
// The full rules: also a fail term cuts off what follows it, and a side-effect-free term before a
// fail term is dropped.
const eTerm* _mk_andTerm(const eFormulaInfo& info, const eTerm* a, const eTerm* b);
// The full rules, and a conjunction made gets the information of the plain rules' (its parts'
// range, no cut mode).
const eTerm* _mk_andTerm_full(const eTerm* a, const eTerm* b);
// The simplified conjunction, or nullptr when no simplification applies.
const eTerm* _try_mk_andTerm_forSpecialTerms(const eTerm* a, const eTerm* b);
// As _mk_andTerm, but a first conjunct that fails drops the second with the unreachable-code
// warning (once per fail term, never in a cloned clause).
const eTerm* _mk_andTerm_wise(eClauseInfo& clause, const eTerm* a, const eTerm* b);
const eTerm* _mk_andTerm_wise(eClauseInfo& clause, const eFormulaInfo& info, const eTerm* a, const eTerm* b);
// Right-nested by the plain rules; noterm for the empty list.
const eTerm* _mk_andTerm_list(eList<eTerm> terms);
const eTerm* _mk_orTerm(const eTerm* a, const eTerm* b);
const eTerm* _mk_orTerm(const eFormulaInfo& info, const eTerm* a, const eTerm* b);
const eTerm* _try_mk_orTerm_forSpecialTerms(const eTerm* a, const eTerm* b);

const eTerm* _mk_Constant(eTermInfo* info, const eLiteral* literal);
const eTerm* _mk_IntegralConstant(const cursor& position, const basicTypes::compileTimeInt_ex& value);
const eTerm* _mk_FloatConstant(const cursor& position, double value);
const eTerm* _mk_StringConstant(const cursor& position, std::u16string_view text);
// A code-free succeed term that is never reported, at the object's position.
const eTerm* _mk_succeedTerm(const eCursorInfo& at);
// A fail term that needs code and may be reported once, at the object's position.
const eTerm* _mk_failTerm(const eCursorInfo& at);

// The alternatives of nested disjunctions, left before right at every depth (a term that is no
// disjunction is its own single alternative); deep nests are taken apart without recursion.
std::vector<const eTerm*> _getDisjuncts(const eTerm* term);

// "<prefix>#<n>" with one counter for all prefixes.
eSymbol _nextVarName(std::u16string_view prefix);
// The number of the next anonymous predicate lifted in this compiler run, counting from 1 and
// going on over its source files.
std::uint32_t _nextAnonymousPredicateNumber();

void reportUnreachableCode_IfNeed(const eClauseInfo& clause, const eTerm* term);
bool isInternalPostBodyTerm(const eTerm* term);
void reportUnreachableOrExcessiveCode_eTerm(const eTerm* term);
void reportUnreachableOrExcessiveCode_cursor(const cursor& position);
eBaseTermInfo* _tryGet_eBaseTermInfo(const eTerm* term);

// The start of a source file: generated names begin again at "#0", meta-variable numbers at 1.
void cleanup();

} // namespace cvx::compiler::eTree::eTools
