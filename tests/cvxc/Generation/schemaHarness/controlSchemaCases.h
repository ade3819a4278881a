// Shared pieces of the control schemas' tests: the printing and raising probes, the generator
// gen(X) (X = 1; X = 2; X = 3), the built-in comparisons and the constructs' terms.
#pragma once

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxcgen/backend/generation.h"
#include "schemaHarness.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;
using shp = basicTypes::speciallyHandledPredicates;

class controlCases : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTerm* number(std::int64_t value) { return f.constant(value, word()); }
  const eMemberDeclaration* print() {
    return f.predicateOf(u"print", f.arrow({{word()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  }
  const eTerm* printOf(const eTerm* value) { return f.callOf(print(), {value}); }
  const eTerm* printErrorCode(const eTerm* error) {
    return f.callOf(f.predicateOf(u"printErrorCode", f.arrow({{word()}}, cc::cc_stdcall),
                                  u"?PrintErrorCode@Probe@CVX@@YGXPBVtrapInfo_interface@@@Z"),
                    {error});
  }
  // raise(Code): the kernel's error exit, which never comes back.
  const eTerm* raise(const eTerm* code) {
    return f.callOf(f.predicateOf(u"raise",
                                  f.arrow({{word()}}, cc::cc_stdcall, false, nullptr, pm::pm_erroneous),
                                  u"?CVX_ErrorExit@Kernel@CVX@@YGXI@Z"),
                    {code});
  }
  // A comparison of the built-in kind; with `inlineMode` it is recorded as a test that fails or
  // succeeds once, so that the constructs around it may take their inline forms.
  const eTerm* compare(shp kind, const eTerm* left, const eTerm* right, bool inlineMode = false) {
    const eMemberDeclaration* builtin = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
          f.at(5), 2, eTree::fileRegion().copyText(u"compare"), &f.scope(),
          f.arrow({{word()}, {word()}}, cc::cc_ravave, false, nullptr, pm::pm_determ), kind);
      builtin = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"compare")),
                                               eMemberKind::classmember, mkTerm::noterm());
    }
    const eTerm* call = f.callOf(builtin, {left, right});
    if (inlineMode) {
      basicTypes::cursor at = f.at(10);
      eTree::eTools::_tryGetTermInfo(call)->setCutMode({at, std::nullopt, at, std::nullopt, std::nullopt});
    }
    return call;
  }
  // A use of a 32-bit variable, typed as the operation schemas read operands.
  const eTerm* use(variableInfo* v) {
    regionGuard guard(eTree::fileRegion());
    eVariableInfo* occurrence = eVariableInfo::_new(f.at(7));
    occurrence->setVariableInfo(v);
    return mkTerm::location(eTermInfo::_new(f.at(7), word(), word()),
                            mkLocation::variablename(occurrence, mkName(v->name())));
  }
  // The term recorded as one that succeeds once and never fails.
  const eTerm* once(const eTerm* term) {
    basicTypes::cursor at = f.at(10);
    eTree::eTools::_tryGetTermInfo(term)->setCutMode(
        {std::nullopt, std::nullopt, at, std::nullopt, std::nullopt});
    return term;
  }
  const eTerm* conj(std::initializer_list<const eTerm*> terms) {
    std::vector<const eTerm*> list(terms);
    const eTerm* result = list.back();
    for (std::size_t i = list.size() - 1; i-- > 0;) result = f.conj(list[i], result);
    return result;
  }
  // gen(X) :- X = 1 ; X = 2 ; X = 3, as a clause of its own unit's member.
  const eMemberDeclaration* generator() {
    return f.predicateOf(u"gen", f.arrow({{word(), true}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm),
                         u"gen");
  }
  const eClause* genClause() {
    const eMemberDeclaration* gen = generator();
    f.beginClauseOf(gen, 90);
    const eTerm* x = f.argument(0);
    return f.clauseOf({x}, orOf(bind(x, number(1)), orOf(bind(x, number(2)), bind(x, number(3)))));
  }
  const eTerm* genOf(variableInfo* v) { return f.callOf(generator(), {use(v)}); }

  // A new procedure `name` of the own convention with one input argument, its clause begun.
  const eTerm* beginWithArgument(std::u16string_view name, std::uint32_t line) {
    f.beginClauseOf(
        f.predicateOf(name, f.arrow({{word()}}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm), name),
        line);
    return f.argument(0);
  }
  void beginWithout(std::u16string_view name, std::uint32_t line) {
    f.beginClauseOf(f.predicateOf(name, f.arrow({}, cc::cc_ravave, false, nullptr, pm::pm_nondeterm), name),
                    line);
  }

  eFormulaInfo* formula(std::uint32_t line) {
    regionGuard guard(eTree::fileRegion());
    return eFormulaInfo::_new(f.at(line));
  }
  const eTerm* ifThenElse(const eTerm* condition, const eTerm* thenPart, const eTerm* elsePart) {
    eFormulaInfo* info = formula(40);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::ifthenelseterm(info, condition, thenPart, elsePart);
  }
  const eTerm* notOf(const eTerm* goal) {
    eFormulaInfo* info = formula(41);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::notterm(info, goal);
  }
  const eTerm* toBoolean(const eTerm* goal) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::tobooleanoperation(eTermInfo::_new(f.at(42), word(), word()), goal);
  }
  const eTerm* trap(const eTerm* goal, variableInfo* error, const eTerm* handler) {
    eFormulaInfo* info = formula(43);
    const eLocation* where = as<eTerm::location>(use(error)).where;
    regionGuard guard(eTree::fileRegion());
    return mkTerm::trapterm(info, goal, where, handler);
  }
  const eTerm* tryFinally(const eTerm* goal, const eTerm* always) {
    eFormulaInfo* info = formula(47);
    regionGuard guard(eTree::fileRegion());
    return mkTerm::finallyterm(info, goal, always);
  }
  // The term recorded with the outcomes given (each at the same place).
  const eTerm* withCutMode(const eTerm* term, bool fails, bool succeedsAfterCut, bool leavesPoints = false) {
    basicTypes::cursor at = f.at(10);
    auto when = [&](bool outcome) { return outcome ? std::optional(at) : std::nullopt; };
    eTree::eTools::_tryGetTermInfo(term)->setCutMode(
        {when(fails), std::nullopt, when(!succeedsAfterCut), when(succeedsAfterCut), when(leavesPoints)});
    return term;
  }
};

} // namespace cvx::compiler::Generation::testing
