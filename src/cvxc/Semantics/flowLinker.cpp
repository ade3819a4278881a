// The compound flows of declared flow patterns: a flow f(i, o) given for an argument of a compound
// domain names the functor f with two arguments of that domain, and its own flows are linked
// against that functor's argument types, with the argument's type arguments put in for the
// domain's parameters. Flows nest as deep as the parser allows, so they are walked on an
// explicit list.
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"

#include <string>
#include <vector>

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

struct flowOfType {
  const eTypeExpression* type;
  const eFlow* flow;
};

struct namedType {
  const eTypeName* name;
  eList<eTypeExpression> arguments;
};

std::optional<namedType> tryGetNameAndArguments(const eTypeExpression* type) {
  if (is<eTypeExpression::typename_>(type)) return namedType{as<eTypeExpression::typename_>(type).name, {}};
  if (is<eTypeExpression::typeapplication>(type)) {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    return namedType{application.name, application.parameters};
  }
  return std::nullopt;
}

// The functor of the domain's functors with the flow's name and as many arguments as the flow has
// components; the flow's functor records it. None: c244, and no argument types.
std::optional<eList<eTypeExpression>> functorArguments(const eFlow::compound& flow,
                                                       eList<eMemberDeclaration> functors,
                                                       const eMemberDeclaration* domain) {
  const std::uint32_t arity = flow.components.size();
  for (const eMemberDeclaration* functor : functors) {
    if (!is<eMemberDeclaration::functor>(functor) || functor->name->name.symbol != flow.functor->name.symbol)
      continue;
    const eList<eTypeExpression> arguments = eTools::_getArguments_arrowType(functor->info->_getType());
    if (arguments.size() != arity) continue;
    flow.functor->info->setMemberDeclaration_withCheck(functor);
    return arguments;
  }
  messageMgr::errorAndContinue(
      flow.functor->info->_getCursor(),
      message::functordoesnotbelongtodomain(
          std::u16string(flow.functor->name.text) + u"/" +
              compileTimeIntSupport::_compilerInt2String_ex(basicTypes::compileTimeInt_ex{arity, false}) +
              u"->",
          eTools::_member2Message(domain)));
  return std::nullopt;
}

// The argument types a compound flow's components are linked against; none after a fault.
std::optional<eList<eTypeExpression>> compoundFlowArguments(const eTypeExpression* written,
                                                            const eFlow::compound& flow) {
  const eTypeExpression* type = written;
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  type = eTools::_unfoldSynonymType(type);
  const std::optional<namedType> named = tryGetNameAndArguments(type);
  if (!named) {
    if (eTypeTools::isIllegalTypeForCompoundFlow(type))
      messageMgr::errorAndContinue(flow.info->_getCursor(), message::illegalcompoundflowfortype(
                                                                eTools::_flow2Message(&flow),
                                                                eTools::_typeExpression2Message(written)));
    return std::nullopt;
  }
  const eMemberDeclaration* domain = eTools::_tryGetMemberDeclaration_eTypeName(named->name);
  const eTypeExpression* domainType =
      domain && is<eMemberDeclaration::domain>(domain) ? domain->info->_getType() : nullptr;
  if (!domainType || !is<eTypeExpression::compoundtype>(domainType)) {
    messageMgr::errorAndContinue(eTools::_getCursor_eFlow(&flow),
                                 message::illegalflowitem(eTools::_flow2Message(&flow)));
    return std::nullopt;
  }
  const std::optional<eList<eTypeExpression>> arguments =
      functorArguments(flow, as<eTypeExpression::compoundtype>(domainType).functors, domain);
  if (!arguments) return std::nullopt;
  return eTools::_substituteTypeVariables_list(named->arguments,
                                               as<eMemberDeclaration::domain>(domain).parameters, *arguments);
}

// Pairs of the two lists up to the end of the shorter one, pushed so that the first comes out first.
// The flows of most declarations fit in the pending list itself: linking them allocates nothing.
using pendingFlows = smallVector<flowOfType, 16>;

void pushPairs(pendingFlows& pending, eList<eTypeExpression> types, eList<eFlow> flows) {
  const std::uint32_t count = std::min(types.size(), flows.size());
  for (std::uint32_t i = count; i-- > 0;) pending.push_back({types[i], flows[i]});
}

} // namespace

void link_eFlowPattern(eList<eTypeExpression> arguments, const eFlowPattern* pattern) {
  pendingFlows pending;
  if (is<eFlowPattern::flowpattern>(pattern))
    pushPairs(pending, arguments, as<eFlowPattern::flowpattern>(pattern).flows);
  else if (is<eFlowPattern::flowpatternwithellipsis>(pattern))
    pushPairs(pending, arguments, as<eFlowPattern::flowpatternwithellipsis>(pattern).flows);
  while (!pending.empty()) {
    const flowOfType next = pending.back();
    pending.pop_back();
    if (!is<eFlow::compound>(next.flow)) continue;
    const auto& compound = as<eFlow::compound>(next.flow);
    if (const std::optional<eList<eTypeExpression>> types = compoundFlowArguments(next.type, compound))
      pushPairs(pending, *types, compound.components);
  }
}

} // namespace cvx::compiler::scopeLinker
