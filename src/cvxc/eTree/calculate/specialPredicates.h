// The special predicates of the compile-time evaluator: the report switch and report operations,
// arithmetic on constant literals and its built-ins, the comparison of constant terms, the
// comparison built-ins with unification, compare and range tests, sizeof, and the one entry that
// evaluates an application of a specially handled built-in whose arguments are calculated.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/calculate/termValues.h"

#include <optional>
#include <string_view>

namespace cvx::compiler::specialPredicates {

using basicTypes::cursor;
using basicTypes::speciallyHandledPredicates;

// --- Report switch and report operations ----------------------------------------------------------
// Stores the new setting and returns the one it replaces.
bool _calc_SetErrorReportMode(bool newMode);
// Report only while the switch is on.
void calc_ErrorAndContinue(const cursor& at, const message::message& m);
void calc_ErrorNotConstantExpression(const cursor& at);
void calc_ErrorTermsCannotBeMatched(eTree::eUnifyTermInfo& unification, const eTerm* left,
                                    const eTerm* right);

// --- Arithmetic on literals ------------------------------------------------------------------------
// nullptr when the operator does not apply (also after "Division by zero"). Overflow, a value
// outside a conversion's range and a real result that is not finite raise compileTimeIntError.
const eLiteral* _try_ApplyArithm1(const eLiteral* operand, arithmPredicates op);
const eLiteral* _try_ApplyArithm2(const eLiteral* left, const eLiteral* right, arithmPredicates op);
const eLiteral* _try_POW(const eLiteral* base, const eLiteral* exponent);
double _power2(double x, double y);
std::optional<double> _tryGetFloat(const eLiteral* literal);
std::u16string_view _arithmPredicates2Message(arithmPredicates op);
// c225 at mainterm, through the report switch.
void error_DivizionByZero();

// --- Arithmetic built-ins ----------------------------------------------------------------------
sp_result _calc_arithm(arithmPredicates op, const termList& arguments);
bool isLargeIntegralValue(const eLiteral* literal);

// --- Comparison of constant terms ------------------------------------------------------------------
eqResult _compareTerm(const eTerm* a, const eTerm* b);
eqResult _compareLiteral(const eLiteral* a, const eLiteral* b);
eqResult _compareTerm_list(const termList& a, const termList& b);
eqResult _compareTermList_combineResults(eqResult head, eqResult rest);

// --- Comparison built-ins, unification, compare, range tests ----------------------------------------
sp_result _calc_cmp(cmpPredicates op, const termList& arguments);
termValue _eqResult2TermValue(cmpPredicates op, eqResult result);
termValue _calc_Unify(const eTerm* unifyTerm, const termValue& left, const termValue& right);
sp_result _calc_comparePredicate(const termList& arguments);
struct range {
  const eLiteral* lower;
  const eLiteral* upper;
};
std::optional<range> _tryGetRange(const termValue& argument);
std::optional<termValue> _tryCalc_compRange(const eTerm* application, speciallyHandledPredicates builtin,
                                            const std::optional<range>& first,
                                            const std::optional<range>& second);
std::optional<termValue> _tryCalculateBinaryOperationForSameVariables(const eTerm* application,
                                                                      speciallyHandledPredicates builtin,
                                                                      const termValue& first,
                                                                      const termValue& second);

// --- sizeof ---------------------------------------------------------------------------------
sp_result _calcSizeOf_eTerm(const eTerm* term);

// --- Entry --------------------------------------------------------------------------------------
// The value of an application of a specially handled built-in from its argument values.
termValue _calc_SpecialPredicates(const eTerm* application, speciallyHandledPredicates builtin,
                                  const std::vector<termValue>& argumentValues);
sp_result _calc_SpecialPredicates(speciallyHandledPredicates builtin, const termList& arguments);

// The application being evaluated; an internal error when none is.
const eTerm* mainterm();

// An integral constant term at a cursor, with a new term information.
const eTerm* _mk_IntegralConstant(const cursor& at, const basicTypes::compileTimeInt_ex& v);
// A constant term with a new information object made from the one of mainterm (cursor and types).
const eTerm* _mk_ResultConstant(const eLiteral* literal);

inline std::u16string classInfo() {
  return u"eTree/calculate/specialPredicates";
}

} // namespace cvx::compiler::specialPredicates
