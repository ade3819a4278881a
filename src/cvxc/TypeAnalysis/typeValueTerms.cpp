// Typing rules of anonymous predicates, unifications, domain tests and fact operations: each makes
// the meta-variables its term needs, records types on the information objects and adds its
// constraints; nothing is solved here.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <span>

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using TE = eTypeExpression;

// Types the result term of an anonymous predicate and hands back the new state with its type. With
// no result term the answer is "no type expression", so the arrow is that of a predicate;
// otherwise it is a fresh meta-variable that type_term ties to the term and that may still be
// unresolved on return.
std::pair<state, const eTypeExpression*> _type_returnValue(const eTerm* result, state s) {
  if (is<eTerm::noterm>(result)) return {std::move(s), eTree::mkTypeExpression::notypeexpression()};
  const eTypeExpression* type = eTree::eTools::_mk_eTypeMetaVariable(u"RT");
  s = type_term(result, type, literalSubtype::literal, std::move(s));
  return {std::move(s), type};
}

// Handles a unification of a variable with a conversion by letting the conversion's type decide
// the variable's. It answers false before it touches `s`, so _type_unify can try the sides the
// other way round and then fall back to the common meta-variable with an unchanged state.
bool _tryTypeUnifyConversion(const eTerm* variableSide, const eTerm* conversionSide, state& s) {
  if (!is<eTerm::location>(variableSide) || !is<eTerm::conversionoperation>(conversionSide)) return false;
  const eTree::eVariableInfo* occurrence =
      eTree::eTools::_getEVariableInfo(as<eTerm::location>(variableSide).where);
  // An occurrence that is bound both before and after gets no type from the conversion; such a
  // pair takes the ordinary path of _type_unify.
  if (occurrence->_getBindingTransition() == eTree::eVariableInfo::bindingTransition::boundtobound)
    return false;
  // The same boxed target serves both sides: the variable is unified with it as its domain, and
  // the conversion is then typed against it as a literal subtype.
  const eTypeExpression* target =
      typeBoxing::_boxTypeExpression(as<eTerm::conversionoperation>(conversionSide).type);
  s = _type_hasDomainTerm(target, variableSide, std::move(s));
  s = type_term(conversionSide, target, literalSubtype::literal, std::move(s));
  return true;
}

// Last step of both branches of type_anonymousPredicateTerm. The arrow is tied to the expected
// type by a subtype constraint rather than by unification, so the expected type need not be
// identical to it.
state addArrowSubtype(eTree::eAnonymousPredicateTermInfo& info, eTree::eArrowTypeInfo* arrow,
                      eTree::eTypeExpressionList* arguments, const eTree::eEllipsisType* ellipsis,
                      const eTypeExpression* result, const eTree::eFlowPattern* flows,
                      const eTypeExpression* expected, const state& s) {
  const eTypeExpression* type = eTree::mkTypeExpression::arrowtype(arrow, arguments, ellipsis, result, flows);
  return typeConstraintState::addSubtype_info(info, type, expected, std::move(s));
}

} // namespace

// Builds the arrow type in dependency order: parameters first, then the body, then the return
// value, each step passing its state on to the next, and last the subtype constraint against
// `expected`.
state type_anonymousPredicateTerm(eTree::eAnonymousPredicateTermInfo& info,
                                  const eTree::eList<eTerm>* parameters, const eTerm* result,
                                  const eTerm* body, const eTypeExpression* expected, state s) {
  eTree::eArrowTypeInfo* arrow =
      eTree::eArrowTypeInfo::_new_instance(info._getCursor(), eTree::eCallingConvention::cc_ravave);
  // A null list means that no parameters were written, which differs from an empty list. Null
  // gives a free argument list with an all-input flow; an empty list gives a fixed list of no
  // arguments and arity 0.
  if (!parameters) {
    s = type_formula(body, std::move(s));
    auto [next, returnType] = _type_returnValue(result, std::move(s));
    return addArrowSubtype(info, arrow, eTree::eTypeExpressionList::_free(),
                           eTree::mkEllipsisType::noellipsis(), returnType,
                           eTree::mkFlowPattern::allin(info._getCursor()), expected, next);
  }
  // A final `...` gives the arrow an ellipsis, as a declaration ending in `...` does: it takes no
  // argument type and no flow of its own.
  const eTree::eEllipsisType* ellipsis = eTree::mkEllipsisType::noellipsis();
  // types and flows grow in step, one entry for each parameter but the ellipsis, so entry i of
  // both belongs to the same argument.
  typeList types;
  std::vector<const eTree::eFlow*> flows;
  for (const eTerm* parameter : *parameters) {
    eTree::eBaseInfo* at = eTree::eBaseInfo::_new(eTree::eTools::_getCursor_eTerm(parameter));
    if (eTree::eTools::isEllipsisTerm(parameter)) {
      ellipsis = eTree::mkEllipsisType::ellipsis(at);
      continue;
    }
    // Each parameter gets a meta-variable of its own inside a box type, so the arguments are boxed
    // whatever their inner types turn out to be.
    types.push_back(eTree::mkTypeExpression::boxtype(eTree::eTools::_mk_eTypeMetaVariable(u"AP")));
    flows.push_back(eTree::mkFlow::input(at));
  }
  // Must come before the body, whose constraints are added to a state that already holds those of
  // the parameters.
  s = type_input_terms(*parameters, types, ellipsis, flows, std::move(s));
  s = type_formula(body, std::move(s));
  auto [next, returnType] = _type_returnValue(result, std::move(s));
  // The arity leaves out the ellipsis: parameters `X, Y, ...` give two types and arity 2, with the
  // ellipsis carried separately and a flow pattern with ellipsis over two flows.
  arrow->originalArity(static_cast<std::uint32_t>(types.size()));
  const eTree::eList<eTree::eFlow> flowList =
      eTree::mkList<eTree::eFlow>(std::span<const eTree::eFlow* const>(flows));
  return addArrowSubtype(info, arrow,
                         eTree::eTypeExpressionList::_fixed(
                             eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
                         ellipsis, returnType,
                         is<eTree::eEllipsisType::ellipsis>(ellipsis)
                             ? eTree::mkFlowPattern::flowpatternwithellipsis(flowList)
                             : eTree::mkFlowPattern::flowpattern(flowList),
                         expected, next);
}

// Tries the conversion rule with either side as the variable, the left one first, and stops at the
// first that applies. Otherwise both terms are typed against one new meta-variable, which links
// their types without favouring a side.
state _type_unify(const eTerm* left, const eTerm* right, state s) {
  if (_tryTypeUnifyConversion(left, right, s)) return s;
  if (_tryTypeUnifyConversion(right, left, s)) return s;
  const eTypeExpression* common = eTree::eTools::_mk_eTypeMetaVariable(u"Unify");
  s = type_term(left, common, literalSubtype::normal, std::move(s));
  return type_term(right, common, literalSubtype::normal, std::move(s));
}

// Gives a variable the type of a domain. The term must be a location; any other term is an
// internal error, so callers check the kind first, as _tryTypeUnifyConversion does.
state _type_hasDomainTerm(const eTypeExpression* domain, const eTerm* term, state s) {
  if (!is<eTerm::location>(term))
    messageMgr::internalError(eTree::eTools::_getCursor_eTerm(term), u"Unexpected term in hasDomain: ",
                              eTree::eTools::_term2Message(term));
  const auto& t = as<eTerm::location>(term);
  t.info->setContextType(domain);
  const cursor position = t.info->_getCursor();
  // Two unifications are needed: one for the type of this occurrence's information object, one for
  // the type of the location itself, which its other occurrences share.
  s = typeConstraintState::_mustUnify(position, t.info->_getType(), domain, std::move(s));
  return typeConstraintState::_mustUnify(position, _getLocationType(t.where), domain, std::move(s));
}

// A fact operation is a formula, so `expected` must unify with "no type expression"; a failure is
// reported as c502 and typing goes on. The fact's domain type is then shared by the located
// variable and the fact term, and `second` is typed last, as a formula.
state _type_factOperation(eTree::eTermInfo& info, const eTerm* fact, const eTree::eFactLocation* location,
                          const eTerm* second, const eTypeExpression* expected, state s) {
  typeUnification::expect_formula(typeConstraint::validityInfo(), info, expected);
  info.setType(expected);
  info.setContextType(expected);
  const eTypeExpression* factType = typeConstraintState::expectFactDomain(fact);
  // The located variable is typed through an information object of its own: the operation's
  // already holds the formula type, and a variable's type recorded over it would clash.
  if (is<eTree::eFactLocation::location>(location)) {
    const eTree::eLocation* where = as<eTree::eFactLocation::location>(location).where;
    eTree::eTermInfo* located = eTree::eTermInfo::_new(eTree::eTools::_getCursor_eLocation(where));
    s = type_location(*located, where, factType, literalSubtype::literal, std::move(s));
  }
  s = type_term(fact, factType, literalSubtype::literal, std::move(s));
  return type_formula(second, std::move(s));
}

} // namespace cvx::compiler::typeAnalysis
