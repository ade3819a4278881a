// The semantics of compound domains: the alignment from the domain's align term, then each
// functor numbered from 1 in declaration order, the domains its arguments name calculated first,
// and arguments with an inline attribute given their inline domain ("$inline_<size>" in the
// functor's scope, made on first use). A functorless union calculates its components and then
// its own layout.
#include "cvxc/Semantics/domainSemantics.h"
#include "cvxc/Semantics/semanticCalculate.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/attribute/argumentAttributes.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTreeMake.h"

#include <optional>
#include <vector>

namespace cvx::compiler::semanticCalculate {

using namespace eTree;

namespace {

bool isSupportedAlign(std::int64_t value) {
  return value == 1 || value == 2 || value == 4 || value == 8;
}

// --- Functors ---------------------------------------------------------------------------------------------

void calculateFunctorArgumentTypeAll(eList<eTypeExpression> arguments) {
  for (const eTypeExpression* argument : arguments) {
    const eMemberDeclaration* named = eTools::_tryGetMemberDeclaration_eTypeExpression(argument);
    if (!named || !is<eMemberDeclaration::domain>(named)) continue;
    if (auto* domain = named->info->asDomainInfo())
      if (eDomainInfo* base = domain->_getInfoOfBaseDomain()) domainSemantic(*base);
  }
}

// The inline size of an argument: none when it has no valid inline attribute; an empty size for
// a bare "inline".
std::optional<std::optional<std::uint32_t>> inlineSizeOf(const eArrowTypeInfo& info, std::uint32_t argument) {
  std::optional<std::optional<std::uint32_t>> size;
  info._getArgumentValidAttribute_nd(argument, [&](argumentAttribute* attribute) {
    const auto* inlined = dynamic_cast<const inlineArgumentAttribute*>(attribute);
    if (!inlined || inlined->errorFlag()) return true;
    size = inlined->_tryGetInlineSizeOpt();
    return false;
  });
  return size;
}

// A compound domain that holds itself inline, met while its own layout is calculated.
void checkRecursiveInlineArgumentType(const eTypeExpression* argument) {
  eDomainInfo* base = eTypeTools::_tryGetTypeBaseDomainInfo(argument);
  if (!base || base->errorFlag() || !is<eTypeExpression::compoundtype>(base->_getType())) return;
  if (!base->isSemanticStarted() || base->isSemanticDone()) return;
  base->errorAndContinue(base->_getCursor(),
                         message::recursivedeclaration(std::u16string(base->originalName())));
  messageMgr::seeAlso(eTools::_getCursor_eTypeExpression(argument));
}

const eTypeExpression* inlineTypeApplication(eScope* scope, const eTypeExpression* argument,
                                             std::optional<std::uint32_t> size) {
  const eMemberDeclaration* inlineDomain =
      builtIn::embeddedScopesBuilder::_findOrCreate_inlineDomain(scope, size);
  if (auto* info = inlineDomain->info->asDomainInfo()) domainSemantic(*info);
  eTypeNameInfo* nameInfo = eTypeNameInfo::_new(eTools::_getCursor_eTypeExpression(argument));
  nameInfo->setDeclaration(inlineDomain);
  const eTypeName* name = mk_eTypeName(nameInfo, mkScopeExprOpt::noscope(),
                                       eName{inlineDomain->name->name.symbol, inlineDomain->name->name.text});
  // The formal name stays outside: the inline type holds the argument's own type.
  if (is<eTypeExpression::formallynamedtype>(argument)) {
    const auto& named = as<eTypeExpression::formallynamedtype>(argument);
    return mkTypeExpression::formallynamedtype(
        mkTypeExpression::typeapplication(name, mkList<eTypeExpression>({named.type})), named.formalName);
  }
  return mkTypeExpression::typeapplication(name, mkList<eTypeExpression>({argument}));
}

// The argument domains, then the inline arguments: a functor with one gets a new type with the C
// calling convention.
void startDomainSemantic_Functor(eFunctorInfo& functor) {
  const eTypeExpression* type = functor._getMayBeNormalizedType();
  if (!type || !is<eTypeExpression::arrowtype>(type)) return;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  const std::optional<eList<eTypeExpression>> arguments = eTools::_tryGetArguments_arrowType(type);
  if (!arguments) return;
  calculateFunctorArgumentTypeAll(*arguments);
  if (arrow.info->argumentAttributeList().empty()) return;
  // The inline domains and the functor's new type go with the functor.
  const fileHolderRegionGuard withFunctor(&functor);
  std::vector<const eTypeExpression*> updated;
  bool changed = false;
  std::uint32_t number = 1;
  for (const eTypeExpression* argument : *arguments) {
    const auto size = inlineSizeOf(*arrow.info, number++);
    if (!size) {
      updated.push_back(argument);
      continue;
    }
    changed = true;
    checkRecursiveInlineArgumentType(argument);
    updated.push_back(inlineTypeApplication(functor.getOwnScope(), argument, *size));
  }
  if (!changed) return;
  const eTypeExpression* inlineType = mkTypeExpression::arrowtype(
      arrow.info,
      eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(updated))),
      arrow.ellipsis, arrow.returnType, arrow.flowPattern);
  arrow.info->resetCallingConvention(eCallingConvention::cc_c);
  functor.updateType_withInlineArguments(inlineType);
}

void calculateCompoundDomain(eDomainInfo& domain, eList<eMemberDeclaration> functors) {
  basicTypes::functorValue number = 1;
  for (const eMemberDeclaration* member : functors) {
    auto* functor = member->info->asFunctorInfo();
    if (!functor) continue;
    startDomainSemantic_Functor(*functor);
    functor->calculateFunctor(domain, number);
    ++number;
  }
}

} // namespace

void setAlignment_DomainInfo(eDomainInfo& domain, const eTerm* alignment) {
  if (is<eTerm::noterm>(alignment)) return;
  const calculate::termValue value = calculate::_calculateTerm(alignment);
  if (value.kind == calculate::termValue::Kind::fatalerror) return;
  const basicTypes::cursor at = eTools::_getCursor_eTerm(alignment);
  if (value.kind == calculate::termValue::Kind::value && is<eTerm::constant>(value.term) &&
      is<eLiteral::integral>(as<eTerm::constant>(value.term).literal)) {
    const basicTypes::compileTimeInt_ex align =
        as<eLiteral::integral>(as<eTerm::constant>(value.term).literal).value;
    const bool positive =
        align.isSigned ? align.value >= 0 : static_cast<std::uint64_t>(align.value) <= 2147483647u;
    if (positive && isSupportedAlign(align.value)) {
      domain.effectiveAlignment(static_cast<std::uint32_t>(align.value));
      domain.isUserDefinedAlignment(true);
      return;
    }
    domain.errorAndContinue(at, message::invalidalign(compileTimeIntSupport::_compilerInt2String_ex(align)));
    return;
  }
  domain.errorAndContinue(at, message::notintegralexpression());
}

void compoundDomainSemantic(eDomainInfo& domain) {
  const auto& compound = as<eTypeExpression::compoundtype>(domain._getType());
  if (domain.isFunctorlessUnion()) {
    // The union keeps its components read-only; their semantics are computed in place all the same.
    for (const eDomainInfo* component : domain.unionComponents())
      domainSemantic(const_cast<eDomainInfo&>(*component));
    domain.sem_calculateUnion();
    return;
  }
  setAlignment_DomainInfo(domain, compound.alignment);
  calculateCompoundDomain(domain, compound.functors);
}

} // namespace cvx::compiler::semanticCalculate
