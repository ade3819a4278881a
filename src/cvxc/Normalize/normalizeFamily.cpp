// The driver of phase 8: each clause family is taken out of its implementation, its clauses are
// normalised one by one and joined into one clause whose body is the disjunction of theirs, and
// that clause is reduced before the next family is taken.

#include "cvxc/Normalize/anonymousPredicateExtractor.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>
#include <vector>

namespace cvx::compiler {

namespace {

eClauseFamily rewriteInImplementation(void* implementation, eClauseFamily family) {
  return normalize::_norm_eClauseFamily(static_cast<eClassImplementation*>(implementation), family);
}

// Every variable of the clause joins the family information, marked with the clause's position.
void addVariables_eClauseInfo(const eClauseInfo& clause, eClauseInfo& family, std::uint32_t position) {
  clause._getVariableInfo_nd([&](variableInfo* variable) {
    variable->deb_ownUserClauseIndex = position;
    family.addVariableInfo(variable);
    return true;
  });
}

} // namespace

void normalize::normalizeUnit(eCompilationUnit& unit, bool implementationsRun) {
  expressionsReductionSeam::reduceDeclarationAll(unit, implementationsRun);
  // The clauses' normalisation asks the type queries the same questions about the same types
  // again and again: their answers are remembered meanwhile (a type that changes, as a functor's
  // fresh instance bound to a location's type, makes them forget).
  typeAnswers::freeze typesAreSettled;
  unit._getClassImplementation_nd([&](eClassImplementation* implementation) {
    implementation->rewriteClauseFamily(&rewriteInImplementation, implementation);
    return true;
  });
}

eClauseFamily normalize::_norm_eClauseFamily(eClassImplementation* implementation, eClauseFamily family) {
  if (family.empty())
    messageMgr::internalError(basicTypes::_createPredefinedCursor(),
                              u"norm_eClauseFamily: Empty clause family");
  const eClause* first = family[0];
  if (first->info->errorFlag())
    return mkList<eClause>({expressionsReductionSeam::_reduceClause(first, implementation)});
  const eClauseFamily others = dropFirst(family);
  normalize normaliser(implementation, _createInfo1(first->info, others));
  return normaliser._normalizeFamily(first, others);
}

eClauseInfo* normalize::_createInfo1(eClauseInfo* first, eClauseFamily others) {
  if (others.empty()) return first;
  eClauseInfo* last = others[others.size() - 1]->info;
  eClauseInfo* family = eClauseInfo::_new(basicTypes::_fromToCursor(first->_getCursor(), last->_getCursor()));
  family->isCloned(last->isCloned());
  family->setMemberDeclaration(first->_getMemberDeclaration());
  family->deb_TotalUserClauses(others.size() + 1);
  if (first->isObjectMember()) family->thisVariableInfoOpt(first->thisVariableInfoOpt());
  addVariables_eClauseInfo(*first, *family, 1);
  for (std::uint32_t k = 0; k < others.size(); ++k)
    addVariables_eClauseInfo(*others[k]->info, *family, k + 2);
  return family;
}

eClauseFamily normalize::_normalizeFamily(const eClause* first, eClauseFamily others) {
  const eClause* head = _norm_eClause(first);
  // The bodies joined from the last: B1 ; (B2 ; B3), skipping clauses already in error.
  eTree::smallVector<const eTerm*, 8> bodies{head->body};
  for (const eClause* clause : others)
    if (!clause->info->errorFlag()) bodies.push_back(_norm_eClause(clause)->body);
  const eTerm* joined = bodies.back();
  for (std::size_t k = bodies.size() - 1; k-- > 0;) joined = eTools::_mk_orTerm(bodies[k], joined);
  const eTerm* body = _pattern(_norm_AndOr(_norm_Unify(joined)));
  const eClause* clause = mk_eClause(clauseinfo_, head->name, head->arguments, head->result, body);
  return mkList<eClause>({expressionsReductionSeam::_reduceClause(clause, implementation_)});
}

const eClause* normalize::_norm_eClause(const eClause* clause) {
  if (clause->info->errorFlag()) return clause;
  anonymousPredicateExtractor extractor(implementation_, clause->info);
  const bool headKept = std::all_of(clause->arguments.begin(), clause->arguments.end(),
                                    &anonymousPredicateExtractor::keepsValueAsIs);
  const eList<eTerm> extractedArguments =
      headKept ? clause->arguments : extractor._visit_argumentList(clause->arguments);
  const eTerm* extractedResult = anonymousPredicateExtractor::keepsValueAsIs(clause->result)
                                     ? clause->result
                                     : extractor._visit_argument(clause->result);
  // A lifted anonymous predicate's body comes extracted: everything nested in it is lifted.
  const eTerm* extractedBody = bodyExtracted_ || anonymousPredicateExtractor::keepsAsIs(clause->body)
                                   ? clause->body
                                   : extractor._visit_eTerm(clause->body);
  clauseinfo_->deb_SaveClauseLineNumbers(*clause->info);
  const eList<eBindingState> flows = _getFlow(*clause->info, extractedArguments);
  const argumentList arguments = norm_Argument_list(1, flows, extractedArguments);
  const returnValue result = norm_returnValue(extractedResult);
  using eTools::_mk_andTerm;
  const eTerm* pre = _mk_andTerm(arguments.parts.preBody, result.parts.preBody);
  const eTerm* calls = _mk_andTerm(arguments.parts.postCalls, result.parts.postCalls);
  const eTerm* binds = _mk_andTerm(arguments.parts.postBinds, result.parts.postBinds);
  const eTerm* body = _mk_andTerm(pre, _mk_andTerm(extractedBody, _mk_andTerm(calls, binds)));
  return mk_eClause(clause->info, clause->name, arguments.arguments, result.result, body);
}

} // namespace cvx::compiler
