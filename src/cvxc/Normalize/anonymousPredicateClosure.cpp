// The closure of a lifted anonymous predicate: the type libraries of the type variables it needs
// at run time are captured after its variables, and all captured values travel in one compound
// argument in front of its own, of a one-functor domain "<name>c" made for it.
#include "cvxc/Normalize/anonymousPredicateRewrite.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/hashedSymbolText.h"

#include <algorithm>

namespace cvx::compiler {

namespace {

// Named type variables are one when their names and global marks agree; anonymous ones only
// when they are the same variable.
bool sameTypeVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (a == b) return true;
  if (is<eTypeVariable::name>(a) && is<eTypeVariable::name>(b)) {
    const auto& x = as<eTypeVariable::name>(a);
    const auto& y = as<eTypeVariable::name>(b);
    return x.variable.symbol == y.variable.symbol && x.isScopeParameter == y.isScopeParameter;
  }
  if (is<eTypeVariable::anonymous>(a) && is<eTypeVariable::anonymous>(b))
    return as<eTypeVariable::anonymous>(a).info == as<eTypeVariable::anonymous>(b).info;
  return false;
}

} // namespace

// --- Type libraries ----------------------------------------------------------------------------------

void anonymousPredicateRewrite::handleTypeLibArgs() {
  // Records added during the scan hold type libraries, which the scan passes over.
  for (std::size_t k = 0; k < captured_.size(); ++k) handleTypeLibArgs_type(captured_[k].type);
  handleTypeLibArgs_type(info_->_getType());
}

void anonymousPredicateRewrite::handleTypeLibArgs_type(const eTypeExpression* type) {
  // Deep types are walked with an explicit stack, left to right: the parts of a type are pushed
  // in reverse order, so that the leftmost is taken next.
  smallVector<const eTypeExpression*, 16> pending{type};
  while (!pending.empty()) {
    const eTypeExpression* t = pending.back();
    pending.pop_back();
    if (!t) continue;
    const std::size_t firstPart = pending.size();
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::formallynamedtype:
      pending.push_back(as<eTypeExpression::formallynamedtype>(t).type);
      break;
    case K::typevariable:
      addTypeVariable(as<eTypeExpression::typevariable>(t).variable);
      break;
    case K::typemetavariable:
      pending.push_back(as<eTypeExpression::typemetavariable>(t).info->_tryGetType());
      break;
    case K::typeapplication:
      for (const eTypeExpression* p : as<eTypeExpression::typeapplication>(t).parameters)
        pending.push_back(p);
      break;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(t);
      for (const eTypeExpression* p : arrow.arguments->_getListOrEmpty()) pending.push_back(p);
      pending.push_back(arrow.returnType);
      break;
    }
    case K::boxtype:
      pending.push_back(as<eTypeExpression::boxtype>(t).type);
      break;
    case K::objecttype:
      for (const eTypeExpression* p : as<eTypeExpression::objecttype>(t).parameters) pending.push_back(p);
      break;
    default: // no type variables inside, or a type library already
      break;
    }
    std::reverse(pending.begin() + firstPart, pending.end());
  }
}

void anonymousPredicateRewrite::addTypeVariable(const eTypeVariable* variable) {
  for (const eTypeVariable* known : capturedtypevar_)
    if (sameTypeVariable(known, variable)) return;
  capturedtypevar_.push_back(variable);
  const eTypeExpression* library = mkTypeExpression::typelibtype(mkTypeExpression::typevariable(variable));
  info_->addCaptured(mkTerm::typeexpressionterm(info_, library));
  const auto [binding, bound] =
      eTools::mk_newVariablePair(_getName_typeVar(variable), cursor_, library, *clauseinfo_);
  captured_.push_back(
      {nullptr, library, mkTerm::location(eTermInfo::_new(cursor_, library, library), binding), bound});
  clauseinfo_->addTypeVar2term(variable, mkTerm::location(eTermInfo::_new(cursor_, library, library), bound));
}

eText anonymousPredicateRewrite::_getName_typeVar(const eTypeVariable* variable) {
  if (is<eTypeVariable::name>(variable)) return as<eTypeVariable::name>(variable).variable.text;
  return u"_";
}

// --- The closure argument ----------------------------------------------------------------------------

eList<eTerm> anonymousPredicateRewrite::_handleClosureArg(eList<eTerm> arguments) {
  if (captured_.empty() && capturedtypevar_.empty()) return arguments;
  const eTerm* closure = _mkClosureArg();
  return mkListOf<eTerm>(arguments.size() + 1,
                         [&](std::uint32_t i) { return i == 0 ? closure : arguments[i - 1]; });
}

const eTerm* anonymousPredicateRewrite::_mkClosureArg() {
  // The closure domain is named as the lifted predicate with a "c" after it; the hash of the
  // predicate's name is taken further by that one unit.
  hashedSymbolText closureText(nameText_.size() + 1);
  closureText.startWith(nameText_, nameHash_);
  closureText.put(u'c');
  const eSymbol closureSymbol = closureText.insert();
  const eName closureName{closureSymbol, eText(closureSymbol, closureText.size())};
  const auto size = static_cast<std::uint32_t>(captured_.size());
  const eList<eTypeExpression> componentTypes =
      mkListOf<eTypeExpression>(size, [&](std::uint32_t i) { return captured_[i].type; });
  const eList<eTerm> components =
      mkListOf<eTerm>(size, [&](std::uint32_t i) { return captured_[i].headArgument; });
  const auto count = static_cast<std::int32_t>(size);

  eTypeNameInfo* typeNameInfo = eTypeNameInfo::_new(cursor_);
  const eTypeExpression* closureType =
      mkTypeExpression::typename_(mk_eTypeName(typeNameInfo, mkScopeExprOpt::noscope(), closureName));
  eArrowTypeInfo* arrowInfo =
      eArrowTypeInfo::_new(cursor_, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_nocall);
  arrowInfo->originalArity(static_cast<std::uint32_t>(count));
  const eTypeExpression* functorType = mkTypeExpression::arrowtype(
      arrowInfo, eTypeExpressionList::_fixed(componentTypes), mkEllipsisType::noellipsis(), closureType,
      mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(cursor_)));

  eFunctorInfo* functorInfo =
      eFunctorInfo::_new(cursor_, count, closureName.text, implementation_, functorType);
  const eMemberDeclaration* functor = mkMemberDeclaration::functor(functorInfo, mk_eMemberName(closureName));
  if (eScopeSupport* names = implementation_->_scopeSupport()) names->addMember(functor);

  const eList<eMemberDeclaration> functors = mkList<eMemberDeclaration>({functor});
  const eTypeExpression* compound = mkTypeExpression::compoundtype(functors, mkTerm::noterm());
  eDomainInfo* domainInfo =
      eDomainInfo::_new_compound(cursor_, 0, nameText_, implementation_, compound, 1, {});
  const eList<eTypeVariable> parameters =
      mkList<eTypeVariable>(std::span<const eTypeVariable* const>(capturedtypevar_));
  domainInfo->addParameter_list(parameters);
  const eMemberDeclaration* domain =
      mkMemberDeclaration::domain(domainInfo, mk_eMemberName(closureName), parameters);
  implementation_->addDomain(domain);
  typeNameInfo->setDeclaration(domain);
  domainInfo->setUniqueType(compound);
  domainInfo->browse_isOverloadedOrInternalName(true);
  functorInfo->setDomain(domain);
  semanticCalculate::compoundDomainSemantic(*domainInfo);

  eNamedTermInfo* selectorInfo = eNamedTermInfo::_new(cursor_, functorType, functorType, functor);
  const eTerm* callee = mkTerm::namedterm(eTermInfo::_new(cursor_, functorType, functorType),
                                          mkScopeExprOpt::noscope(), mk_eSelector(selectorInfo, closureName));
  return mkTerm::termapplication(eApplicationInfo::_new(cursor_, closureType, closureType), callee,
                                 components);
}

} // namespace cvx::compiler
