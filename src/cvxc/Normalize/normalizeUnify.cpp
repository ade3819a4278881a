// The unification normal form of a body, term by term: unifications are split by binding state
// (normalizeUnifyLocation.cpp), named constants are replaced by a private copy of their values,
// fact calls become fact operations, type tests disappear, everything else is rebuilt around the
// normal forms of its parts.

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/nestedLinkWalk.h"
#include "cvxc/eTree/eTreeMake.h"

#include <span>
#include <type_traits>
#include <vector>

namespace cvx::compiler {

bool sameDeclaration(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  return eTools::_getMemberInfo(a) == eTools::_getMemberInfo(b);
}

namespace {

// The recursion of the passes goes on fresh stack segments where the stack runs short.
template <class Step> const eTerm* deep(Step&& step) {
  const eTerm* result = nullptr;
  deepStack::call([&] { result = step(); });
  return result;
}

// Variables and constants are their own normal form: told apart before the walk's call for them.
bool keptAsIs(const eTerm* term) {
  return is<eTerm::location>(term) || is<eTerm::constant>(term);
}

bool isFactCall(const eTerm* applied) {
  if (!is<eTerm::namedterm>(applied)) return false;
  const eMemberDeclaration* declaration =
      as<eTerm::namedterm>(applied).selector->info->_tryGetMemberDeclaration();
  return declaration && is<eMemberDeclaration::fact>(declaration);
}

// A tree of conjunctions (or of disjunctions) nested either way: the parts that are no link of
// the tree's kind go through `part` in source order, and each link is rebuilt once both of its
// parts are done. A link whose parts did not change is kept.
template <class Link, class Part> const eTerm* normalChain(const eTerm* root, Part&& part) {
  return eTools::walkNestedLinks<Link>(
      root, [&](const eTerm* next) { return deep([&] { return part(next); }); },
      [](const Link& link, const eTerm* left, const eTerm* right) -> const eTerm* {
        if (left == link.left && right == link.right) return &link;
        if constexpr (std::is_same_v<Link, eTerm::andterm>)
          return mkTerm::andterm(link.info, left, right);
        else
          return mkTerm::orterm(link.info, left, right);
      });
}

} // namespace

// The list itself when no element changed.
eList<eTerm> normalize::_norm_Unify_list(eList<eTerm> terms) {
  eTree::smallVector<const eTerm*, 8> normal;
  normal.reserve(terms.size());
  bool changed = false;
  for (const eTerm* term : terms) {
    checkThatTermProducesValue(term);
    normal.push_back(keptAsIs(term) ? term : deep([&] { return _norm_Unify(term); }));
    changed = changed || normal.back() != term;
  }
  if (!changed) return terms;
  return mkList<eTerm>(std::span<const eTerm* const>(normal.begin(), normal.size()));
}

const eTerm* normalize::_norm_Unify(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    eTree::smallVector<const eCaseMatch*, 8> cases;
    for (const eCaseMatch* c : t.cases)
      cases.push_back(mk_eCaseMatch(c->match, deep([&] { return _norm_Unify(c->branch); })));
    return mkTerm::commoncase(
        t.info, t.value, mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases.begin(), cases.size())),
        deep([&] { return _norm_Unify(t.otherwise); }));
  }
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    checkThatTermProducesValue(t.value);
    const eTerm* value = keptAsIs(t.value) ? t.value : deep([&] { return _norm_Unify(t.value); });
    return value == t.value ? term : mkTerm::bind(t.info, t.where, value);
  }
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    t.info->saveOriginalUnifyTermIfNone_mustUnify(term);
    const eTerm* left = keptAsIs(t.left) ? t.left : deep([&] { return _norm_Unify(t.left); });
    const eTerm* right = keptAsIs(t.right) ? t.right : deep([&] { return _norm_Unify(t.right); });
    return _norm_Unify_unify(t.info, left, right);
  }
  case K::cutscope:
    return mkTerm::cutscope(as<eTerm::cutscope>(term).info,
                            deep([&] { return _norm_Unify(as<eTerm::cutscope>(term).goal); }));
  case K::notterm:
    return mkTerm::notterm(as<eTerm::notterm>(term).info,
                           deep([&] { return _norm_Unify(as<eTerm::notterm>(term).goal); }));
  case K::tobooleanoperation:
    return mkTerm::tobooleanoperation(as<eTerm::tobooleanoperation>(term).info, deep([&] {
                                        return _norm_Unify(as<eTerm::tobooleanoperation>(term).goal);
                                      }));
  case K::andterm:
    return normalChain<eTerm::andterm>(term, [this](const eTerm* part) { return _norm_Unify(part); });
  case K::orterm:
    return normalChain<eTerm::orterm>(term, [this](const eTerm* part) { return _norm_Unify(part); });
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    const eTerm* generator = deep([&] { return _norm_Unify(t.generator); });
    return mkTerm::foreachterm(t.info, generator, deep([&] { return _norm_Unify(t.body); }));
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    const eTerm* goal = deep([&] { return _norm_Unify(t.goal); });
    return mkTerm::finallyterm(t.info, goal, deep([&] { return _norm_Unify(t.always); }));
  }
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    const eTerm* collected = deep([&] { return _norm_Unify(t.collected); });
    return mkTerm::findalloperation(t.info, collected, deep([&] { return _norm_Unify(t.goal); }));
  }
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    const eTerm* condition = deep([&] { return _norm_Unify(t.condition); });
    const eTerm* thenPart = deep([&] { return _norm_Unify(t.thenPart); });
    return mkTerm::ifthenelseterm(t.info, condition, thenPart, deep([&] { return _norm_Unify(t.elsePart); }));
  }
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const eTerm* goal = deep([&] { return _norm_Unify(t.goal); });
    return mkTerm::trapterm(t.info, goal, t.error, deep([&] { return _norm_Unify(t.handler); }));
  }
  case K::hasdomainterm:
    return eTools::_mk_succeedTerm(*as<eTerm::hasdomainterm>(term).info);
  case K::namedterm: {
    const auto& t = as<eTerm::namedterm>(term);
    // Only a named constant changes.
    const eMemberDeclaration* declaration = t.selector->info->_tryGetMemberDeclaration();
    if (!declaration || !is<eMemberDeclaration::constant>(declaration)) return term;
    return _norm_Unify_namedterm(t.info, t.scope, t.selector);
  }
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    // A named callee, nearly every one, is answered here: only a constant's value goes on, and its
    // parts take their own levels of the deep stack.
    const eTerm* applied = is<eTerm::namedterm>(t.applied) ? _norm_Unify(t.applied)
                                                           : deep([&] { return _norm_Unify(t.applied); });
    const eList<eTerm> arguments = _norm_Unify_list(t.arguments);
    const eTerm* application = applied == t.applied && arguments.items == t.arguments.items
                                   ? term
                                   : mkTerm::termapplication(t.info, applied, arguments);
    if (!isFactCall(t.applied)) return application;
    const cursor at = t.info->_getCursor();
    return _norm_Unify_factOperation(
        eTermInfo::_new(at, mkTypeExpression::notypeexpression(), mkTypeExpression::notypeexpression()),
        application, mkFactLocation::nolocation(), eTools::_mk_succeedTerm(*t.info),
        eFactOperationKind::factcall);
  }
  case K::box:
    checkThatTermProducesValue(as<eTerm::box>(term).value);
    return term;
  case K::unbox:
    checkThatTermProducesValue(as<eTerm::unbox>(term).value);
    return term;
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    return _norm_Unify_factOperation(t.info, t.fact, t.result, t.second, t.operation);
  }
  case K::conversionoperation: {
    const auto& t = as<eTerm::conversionoperation>(term);
    checkThatTermProducesValue(t.term);
    return mkTerm::conversionoperation(t.info, t.type, deep([&] { return _norm_Unify(t.term); }));
  }
  case K::termreference: {
    eTermReferenceInfo* info = as<eTerm::termreference>(term).info;
    info->term(deep([&] { return _norm_Unify(info->term()); }));
    return term;
  }
  case K::anonymouspredicateterm:
    return _norm_Unify_anonymousPredicate(as<eTerm::anonymouspredicateterm>(term));
  default:
    return term;
  }
}

namespace {

// The term a use of the constant is replaced by: its definition, except for a constant of the
// built-in scope whose definition names the scope's internal constants (`null` is the unchecked
// conversion of `$zero`), which no program's terms are bound to: its calculated value instead.
const eTerm* copiedDefinition(eConstantInfo& constant) {
  if (builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(constant.getOwnScope()))
    if (const std::optional<calculate::termValue> value = constant._tryGetValue();
        value && value->kind == calculate::termValue::Kind::value && value->term &&
        is<eTerm::constant>(value->term))
      return value->term;
  return constant._getValueTerm();
}

} // namespace

const eTerm* normalize::_norm_Unify_namedterm(eTermInfo* info, const eScopeExprOpt* scope,
                                              const eSelector* selector) {
  const eMemberDeclaration* declaration = selector->info->_tryGetMemberDeclaration();
  if (!declaration || !is<eMemberDeclaration::constant>(declaration))
    return mkTerm::namedterm(info, scope, selector);
  eConstantInfo* constant = eTools::_getConstantInfo(declaration);
  constant->setUsed(eMemberInfo::isUsedState::usedstate);
  // The copy's information objects carry the cursor of this use.
  eBaseInfo::setOverrideCursor(info->_getCursor());
  const eTerm* value = eTools::_getDereferencedTerm(eTools::_copyTerm(copiedDefinition(*constant)));
  eBaseInfo::resetOverrideCursor();
  eFormulaInfo* valueInfo = eTools::_tryGetTermInfo(value);
  if (!valueInfo) return mkTerm::namedterm(info, scope, selector);
  valueInfo->resetContextType(info->_getContextType());
  valueInfo->constantSubstitutionOpt(constant);
  eTools::addScopeDependency_eScope(implementation_, constant->_getCursor(), constant->getOwnScope());
  // The uses inside the value are marked too; the value is normalised as a constant's.
  const eSelector* inner = eTools::_tryGetSelector_eTerm(value);
  if (!inner && is<eTerm::termapplication>(value))
    inner = eTools::_tryGetSelector_eTerm(as<eTerm::termapplication>(value).applied);
  if (inner) inner->info->constantSubstitutionOpt(constant);
  constant->setUsed(eMemberInfo::isUsedState::usedstate);
  const bool outer = isinsideconstantdefinition_fv_;
  // A deprecated or retired constant inside another constant's value is not reported there.
  static constexpr attribute::attributeKind insideConstant[] = {attribute::attributeKind::ak_deprecated,
                                                                attribute::attributeKind::ak_retired};
  constant->onUse(declaration, *selector->info,
                  outer ? std::span<const attribute::attributeKind>(insideConstant)
                        : std::span<const attribute::attributeKind>());
  isinsideconstantdefinition_fv_ = true;
  const eTerm* normal = _norm_Unify(value);
  isinsideconstantdefinition_fv_ = outer;
  return normal;
}

const eTerm* normalize::_norm_Unify_anonymousPredicate(const eTerm::anonymouspredicateterm& term) {
  // A lifted one only builds its closure here; its parts were normalised in its own clause.
  if (term.info->isClosure()) return &term;
  const eList<eTerm>* arguments = term.arguments;
  argumentList normalArguments{{}, {mkTerm::noterm(), mkTerm::noterm(), mkTerm::noterm()}};
  if (arguments) {
    const eList<eBindingState> states =
        eTools::_calcBindingState(eTools::_getEffectiveType(term.info->_getType()));
    normalArguments = norm_Argument_list(1, states, *arguments);
  }
  const returnValue result = norm_returnValue(term.result);
  using eTools::_mk_andTerm;
  const bodyParts& a = normalArguments.parts;
  const bodyParts& r = result.parts;
  const eTerm* body = _mk_andTerm(_mk_andTerm(a.preBody, r.preBody),
                                  _mk_andTerm(term.body, _mk_andTerm(_mk_andTerm(a.postCalls, r.postCalls),
                                                                     _mk_andTerm(a.postBinds, r.postBinds))));
  const eList<eTerm>* newArguments =
      arguments ? currentRegion().make<eList<eTerm>>(normalArguments.arguments) : nullptr;
  return mkTerm::anonymouspredicateterm(term.info, newArguments, result.result, _norm_Unify(body));
}

} // namespace cvx::compiler
