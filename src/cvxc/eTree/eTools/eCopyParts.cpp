// Copies of the parts of terms that hold no terms: locations, functors, selectors, fact locations,
// scope expressions, type expressions, type names and variables, ellipsis types, flows and flow
// patterns. Chains of functor components are copied in a loop; nested types keep their last
// argument in a loop and recurse through deepStack for the others.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

template <class T> const T** newSlots(std::uint32_t count) {
  return static_cast<const T**>(currentRegion().allocate(count * sizeof(const T*), alignof(const T*)));
}

// A location that is not a functor component.
const eLocation* copySimpleLocation(const eLocation* location) {
  using K = eLocation::Kind;
  switch (static_cast<K>(location->kind)) {
  case K::anonymous:
    return mkLocation::anonymous(eVariableInfo::_new_info(*location->info));
  case K::ellipsis:
    return mkLocation::ellipsis(eVariableInfo::_new_info(*location->info));
  case K::variablename:
    return mkLocation::variablename(eVariableInfo::_new_info(*location->info),
                                    as<eLocation::variablename>(location).name);
  case K::functorcomponent:
  case K::argument:
  case K::resultlocation:
    break;
  }
  return location;
}

const eTypeExpression* nestedType(const eTypeExpression* type) {
  const eTypeExpression* result = nullptr;
  deepStack::call([&] { result = _copyTypeExpression(type); });
  return result;
}

eList<eTypeExpression> typeList(eList<eTypeExpression> types) {
  if (types.empty()) return {};
  const eTypeExpression** items = newSlots<eTypeExpression>(types.size());
  for (std::uint32_t i = 0; i < types.size(); ++i) items[i] = nestedType(types[i]);
  return eList<eTypeExpression>{items, types.size()};
}

// Places the copy of `type` in *slot; returns a nested type still to be copied into the new
// `slot`, or nullptr when the copy is whole.
const eTypeExpression* typeStep(const eTypeExpression* type, const eTypeExpression**& slot) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
  // Range, floating-point, compound and built-in types are never changed after they are built
  // (their declarations own them), so a copy shares them.
  case K::integraltype:
  case K::floattype:
  case K::compoundtype:
  case K::builtintype:
    *slot = type;
    return nullptr;
  case K::formallynamedtype: {
    const auto& s = as<eTypeExpression::formallynamedtype>(type);
    auto* n = allocNode<eTypeExpression::formallynamedtype>();
    n->formalName = s.formalName;
    *slot = n;
    slot = &n->type;
    return s.type;
  }
  case K::typename_: {
    auto* n = allocNode<eTypeExpression::typename_>();
    n->name = _copyTypeName(as<eTypeExpression::typename_>(type).name);
    *slot = n;
    return nullptr;
  }
  case K::typevariable: {
    auto* n = allocNode<eTypeExpression::typevariable>();
    n->variable = _copyTypeVariable(as<eTypeExpression::typevariable>(type).variable);
    *slot = n;
    return nullptr;
  }
  case K::typemetavariable: {
    // The copy names the same meta-variable: its binding is the variable's, seen through both.
    const auto& s = as<eTypeExpression::typemetavariable>(type);
    *slot = mkTypeExpression::typemetavariable(s.info, s.name(), s.number);
    return nullptr;
  }
  case K::typeapplication: {
    const auto& s = as<eTypeExpression::typeapplication>(type);
    auto* n = allocNode<eTypeExpression::typeapplication>();
    n->name = _copyTypeName(s.name);
    *slot = n;
    if (s.parameters.empty()) return nullptr;
    const eTypeExpression** items = newSlots<eTypeExpression>(s.parameters.size());
    const std::uint32_t lastIndex = s.parameters.size() - 1;
    for (std::uint32_t i = 0; i < lastIndex; ++i) items[i] = nestedType(s.parameters[i]);
    n->parameters = eList<eTypeExpression>{items, s.parameters.size()};
    slot = &items[lastIndex];
    return s.parameters[lastIndex];
  }
  case K::arrowtype: {
    const auto& s = as<eTypeExpression::arrowtype>(type);
    auto* n = allocNode<eTypeExpression::arrowtype>();
    n->info = eArrowTypeInfo::_new_info(*s.info);
    // Never the source's list object: a later binding of one must not reach the other.
    n->arguments = eTypeExpressionList::_fixed(typeList(s.arguments->list()));
    n->ellipsis = _copyEllipsisType(s.ellipsis);
    n->returnType = nestedType(s.returnType);
    n->flowPattern = _copyFlowPattern(s.flowPattern);
    *slot = n;
    return nullptr;
  }
  case K::boxtype: {
    auto* n = allocNode<eTypeExpression::boxtype>();
    *slot = n;
    slot = &n->type;
    return as<eTypeExpression::boxtype>(type).type;
  }
  case K::typelibtype: {
    auto* n = allocNode<eTypeExpression::typelibtype>();
    *slot = n;
    slot = &n->type;
    return as<eTypeExpression::typelibtype>(type).type;
  }
  case K::objecttype: {
    const auto& s = as<eTypeExpression::objecttype>(type);
    *slot = mkTypeExpression::objecttype(s.scope, typeList(s.parameters));
    return nullptr;
  }
  }
  *slot = type;
  return nullptr;
}

eBaseInfo* renewedPlainInfo(const eBaseInfo* info) {
  return eBaseInfo::_new(info->_getCursor());
}

} // namespace

const eLocation* _copyLocation(const eLocation* location) {
  if (!is<eLocation::functorcomponent>(location)) return copySimpleLocation(location);
  // The chain of components from the outermost in; the innermost parent is copied first.
  std::vector<const eLocation::functorcomponent*> chain;
  const eLocation* base = location;
  while (is<eLocation::functorcomponent>(base)) {
    chain.push_back(&as<eLocation::functorcomponent>(base));
    base = chain.back()->parent;
  }
  const eLocation* copy = copySimpleLocation(base);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const eFunctor* functor = _copyFunctor((*it)->functor);
    copy = mkLocation::functorcomponent((*it)->info, copy, functor, (*it)->index);
  }
  return copy;
}

const eFunctor* _copyFunctor(const eFunctor* functor) {
  return mk_eFunctor(eNamedTermInfo::_new_info(*functor->info), functor->name);
}

const eSelector* _copySelector(const eSelector* selector) {
  return mk_eSelector(eNamedTermInfo::_new_info(*selector->info), selector->name);
}

const eFactLocation* _copyFactLocation(const eFactLocation* location) {
  if (!is<eFactLocation::location>(location)) return location;
  return mkFactLocation::location(_copyLocation(as<eFactLocation::location>(location).where));
}

const eScopeExprOpt* _copyScopeExprOpt(const eScopeExprOpt* scope) {
  if (!is<eScopeExprOpt::scope>(scope)) return scope;
  return mkScopeExprOpt::scope(_copyScopeExpression(as<eScopeExprOpt::scope>(scope).expr));
}

const eScopeExpr* _copyScopeExpression(const eScopeExpr* scope) {
  eScopeInfo* info = eScopeInfo::_new_info(*scope->info);
  return mk_eScopeExpr(info, scope->namespacePath, scope->name, _copyTypeExpression_list(scope->parameters));
}

const eTypeExpression* _copyTypeExpression(const eTypeExpression* type) {
  const eTypeExpression* result = nullptr;
  const eTypeExpression** slot = &result;
  while (type) type = typeStep(type, slot);
  return result;
}

eList<eTypeExpression> _copyTypeExpression_list(eList<eTypeExpression> types) {
  return typeList(types);
}

const eTypeName* _copyTypeName(const eTypeName* name) {
  const eScopeExprOpt* scope = _copyScopeExprOpt(name->scope);
  auto* n = allocNode<eTypeName>();
  n->scope = scope;
  n->name = name->name;
  n->info = eTypeNameInfo::_new_info(*name->info);
  return n;
}

const eTypeVariable* _copyTypeVariable(const eTypeVariable* variable) {
  if (is<eTypeVariable::anonymous>(variable))
    return mkTypeVariable::anonymous(
        eAnonymousTypeVariableInfo::_new_info(*as<eTypeVariable::anonymous>(variable).info));
  const auto& s = as<eTypeVariable::name>(variable);
  return mkTypeVariable::name(eTypeVariableInfo::_new_info(*s.info), s.variable, s.isScopeParameter);
}

const eEllipsisType* _copyEllipsisType(const eEllipsisType* ellipsis) {
  if (!is<eEllipsisType::ellipsis>(ellipsis)) return ellipsis;
  return mkEllipsisType::ellipsis(renewedPlainInfo(as<eEllipsisType::ellipsis>(ellipsis).info));
}

const eFlow* _copyFlow(const eFlow* flow) {
  using K = eFlow::Kind;
  switch (static_cast<K>(flow->kind)) {
  case K::input:
    return mkFlow::input(renewedPlainInfo(flow->info));
  case K::output:
    return mkFlow::output(renewedPlainInfo(flow->info));
  case K::compound: {
    eBaseInfo* info = renewedPlainInfo(flow->info);
    const auto& s = as<eFlow::compound>(flow);
    const eFunctor* functor = _copyFunctor(s.functor);
    eList<eFlow> components;
    deepStack::call([&] { components = _copyFlowList(s.components); });
    return mkFlow::compound(info, functor, components);
  }
  }
  return flow;
}

eList<eFlow> _copyFlowList(eList<eFlow> flows) {
  if (flows.empty()) return {};
  const eFlow** items = newSlots<eFlow>(flows.size());
  for (std::uint32_t i = 0; i < flows.size(); ++i) items[i] = _copyFlow(flows[i]);
  return eList<eFlow>{items, flows.size()};
}

const eFlowPattern* _copyFlowPattern(const eFlowPattern* pattern) {
  using K = eFlowPattern::Kind;
  switch (static_cast<K>(pattern->kind)) {
  case K::allin:
    return mkFlowPattern::allin(as<eFlowPattern::allin>(pattern).position);
  case K::anyflowpattern:
    return mkFlowPattern::anyflowpattern(
        eAnyflowInfo::_new_info(*as<eFlowPattern::anyflowpattern>(pattern).info));
  case K::flowpattern:
    return mkFlowPattern::flowpattern(_copyFlowList(as<eFlowPattern::flowpattern>(pattern).flows));
  case K::flowpatternwithellipsis:
    return mkFlowPattern::flowpatternwithellipsis(
        _copyFlowList(as<eFlowPattern::flowpatternwithellipsis>(pattern).flows));
  }
  return pattern;
}

} // namespace cvx::compiler::eTree::eTools
