// The use of THIS in the reducer. A local object predicate is watched while its merged clause is
// reduced: a use of the THIS variable, of another object member, of an object fact or of an
// object reached through one counts; a call of the predicate itself does not. A predicate whose
// clause uses none of these is c667 at its declaration. Deprecated, anonymous, cloned, class,
// non-local, constructor, property and internally named predicates, and those whose type uses a
// type parameter of the class, are not watched.
#include "cvxc/Normalize/expressionsReduction.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

namespace {

// The name finalize must match as a whole, while a leading _ or $ is enough by itself: _run and
// $init are internal, finalizer is not. The test for an empty name comes first because front()
// needs at least one character.
bool isInternalPredicate_byName(std::u16string_view name) {
  return name == u"finalize" || (!name.empty() && (name.front() == u'_' || name.front() == u'$'));
}

bool useClassParameter(const eTypeExpression* type);

bool useClassParameter_list(eList<eTypeExpression> types) {
  for (const eTypeExpression* type : types)
    if (useClassParameter(type)) return true;
  return false;
}

// Searches the type depth first and stops at the first class parameter found. It and
// useClassParameter_list call each other, so nesting is followed by recursion, and each level runs
// inside deepStack::call. The callback returns nothing, so the answer leaves through the captured
// uses; a kind without a case keeps it false.
bool useClassParameter(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  bool uses = false;
  deepStack::call([&] {
    switch (static_cast<K>(type->kind)) {
    case K::formallynamedtype:
      uses = useClassParameter(as<eTypeExpression::formallynamedtype>(type).type);
      return;
    case K::typevariable: {
      const eTypeVariable* variable = as<eTypeExpression::typevariable>(type).variable;
      uses = is<eTypeVariable::name>(variable) && as<eTypeVariable::name>(variable).isScopeParameter;
      return;
    }
    case K::typemetavariable: {
      // A meta variable not yet bound to a type counts as using no class parameter.
      const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
      uses = bound && useClassParameter(bound);
      return;
    }
    case K::typeapplication:
      uses = useClassParameter_list(as<eTypeExpression::typeapplication>(type).parameters);
      return;
    case K::objecttype:
      uses = useClassParameter_list(as<eTypeExpression::objecttype>(type).parameters);
      return;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(type);
      eList<eTypeExpression> arguments;
      if (arrow.arguments && arrow.arguments->_tryGetList(arguments) && useClassParameter_list(arguments)) {
        uses = true;
        return;
      }
      uses = useClassParameter(arrow.returnType);
      return;
    }
    case K::boxtype:
      uses = useClassParameter(as<eTypeExpression::boxtype>(type).type);
      return;
    case K::typelibtype:
      uses = useClassParameter(as<eTypeExpression::typelibtype>(type).type);
      return;
    default:
      return;
    }
  });
  return uses;
}

} // namespace

// The per-clause control data: which predicate the clause belongs to and whether it is watched
// for uses of THIS.
void expressionsReduction::initControlData() {
  const eMemberDeclaration* declared = clause_._tryGetMemberDeclaration();
  if (!declared) return;
  currentpredicateinfo_ = eTools::_getPredicateOrPropertyPredicateInfo(declared);
  // This has to come before the return below, which a deprecated predicate takes as well: the list
  // is what onUse_eMemberDeclaration passes on for the members the clause uses.
  if (currentpredicateinfo_->isDeprecated())
    ignoredattributes_inclause_.assign(1, attribute::attributeKind::ak_deprecated);
  if (currentpredicateinfo_->isDeprecated() || clause_.isCloned() || !currentpredicateinfo_->isLocal() ||
      currentpredicateinfo_->isAnonymous())
    return;
  if (!is<eMemberDeclaration::predicate>(declared) ||
      as<eMemberDeclaration::predicate>(declared).memberKind != eMemberKind::objectmember)
    return;
  if (isInternalPredicate_byName(std::u16string_view(declared->name->name.text))) return;
  if (useClassParameter(currentpredicateinfo_->_getMayBeNormalizedType())) return;
  // Set only after every exclusion above has been passed. The checkUsage methods and the final
  // report do nothing while it is false, so a return further up switches off the whole watch.
  state_.needscheckthis = true;
}

void expressionsReduction::checkUsage_THIS_eLocation(const eLocation* location) {
  if (state_.needscheckthis && clause_.isThisVariable_eLocation(location)) state_.isusedthis = true;
}

void expressionsReduction::checkUsage_THIS_eSelector(const eSelector* selector) {
  if (!state_.needscheckthis || !selector || !selector->info) return;
  const eMemberDeclaration* declared = selector->info->_tryGetMemberDeclaration();
  if (!declared || !eTools::is_ObjectMember(declared)) return;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateOrPropertyPredicateInfo(declared);
  // A recursive call proves nothing: a predicate that reaches object members only by calling
  // itself is still reported. A member for which no predicate information is found goes on to
  // count as a use.
  if (predicate && predicate == currentpredicateinfo_) return;
  state_.isusedthis = true;
}

void expressionsReduction::checkUsage_THIS_fact(const eTerm* fact) {
  if (state_.needscheckthis && eTools::isObjectFact_eTerm(fact)) state_.isusedthis = true;
}

// Follows a chain of objects from the outside in until one link settles the answer. For a:b:c the
// object a:b is looked at next, then a; if a is THIS or an object fact, the whole chain needs
// THIS.
bool expressionsReduction::needsTHIS_eTerm(const eTerm* term) const {
  for (;;) {
    if (eTools::isObjectFact_eTerm(term) || clause_.isThisVariable_eTerm(term)) return true;
    if (is<eTerm::objectselectorapplication>(term) &&
        !is<eTerm::noterm>(as<eTerm::objectselectorapplication>(term).object)) {
      term = as<eTerm::objectselectorapplication>(term).object;
      continue;
    }
    // Here no object stands in front of the member, so an object member is reached through the
    // current object, and other members need none.
    if (const eSelector* selector = eTools::_tryGetSelector_eTerm_full(term)) {
      const eMemberDeclaration* declared =
          selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
      return declared && eTools::is_ObjectMember(declared);
    }
    return is<eTerm::childthis>(term);
  }
}

void expressionsReduction::checkUsage_THIS_objectSelectorApplication(const eTerm* object,
                                                                     const eSelector* selector) {
  if (!state_.needscheckthis) return;
  if (is<eTerm::noterm>(object)) {
    checkUsage_THIS_eSelector(selector);
    return;
  }
  // With an explicit object the selector is not looked at: calling an object member on some other
  // object is no use of THIS unless that object is itself reached through it.
  if (needsTHIS_eTerm(object)) state_.isusedthis = true;
}

void expressionsReduction::report_IfTHISisNotNeed() {
  // Meaningful only once the whole clause has been walked, since a use met later would still set
  // isusedthis.
  if (!state_.needscheckthis || state_.isusedthis) return;
  const ePredicateInfo* predicate =
      eTools::_getPredicateOrPropertyPredicateInfo(clause_._getMemberDeclaration());
  messageMgr::warning(predicate->_getCursor(),
                      message::localobjectpredicatedoesnotusethis(eTools::_predicate2Message(predicate)));
}

} // namespace cvx::compiler
