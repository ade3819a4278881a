// Implicit predicate domains: a predicate type written in place gets a domain of its own in the
// scope where it occurs, named after its calling convention, the bytes of its parameters (with
// the hidden return slot of a ravave function), the scope and its arity, so that identical uses in
// one scope share one domain.
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::eTree {

namespace {

// The target's words are 4 bytes: every parameter takes at least one, a built-in type what its
// attributes say it takes on the stack.
constexpr std::uint32_t addressSize = 4;

std::uint32_t stackBytes(const eTypeExpression* type) {
  // Domain names are followed to their types a bounded number of times (a synonym cycle is an
  // error reported elsewhere).
  for (int hops = 0; hops < 64; ++hops) {
    type = eTools::_unfoldSynonymType(type);
    if (is<eTypeExpression::builtintype>(type)) {
      const std::uint32_t size = as<eTypeExpression::builtintype>(type).attributes->sizeOnStack;
      return size < addressSize ? addressSize : size;
    }
    if (!is<eTypeExpression::typename_>(type)) break;
    const eMemberDeclaration* named = as<eTypeExpression::typename_>(type).name->info->_tryGetDeclaration();
    if (!named || !is<eMemberDeclaration::domain>(named)) break;
    type = named->info->_getType();
  }
  return addressSize;
}

} // namespace

eSymbol eScopeSupport::_mk_implicitPredicateDomainName(const eTypeExpression* arrow) const {
  const auto& a = as<eTypeExpression::arrowtype>(arrow);
  const eCallingConvention cc = a.info->_getCallingConvention();
  std::uint32_t bytes =
      cc == eCallingConvention::cc_ravave && !is<eTypeExpression::notypeexpression>(a.returnType)
          ? addressSize
          : 0;
  for (const eTypeExpression* argument : a.arguments->_getListOrEmpty()) bytes += stackBytes(argument);
  return runtime::InsertSymbol(u"$_arrowtype_" + std::u16string(eTools::callingConventionText(cc)) + u"_" +
                               decimalText(bytes) + u"$" + _message() + u"$" +
                               decimalText(a.info->originalArity()) + u"$domain$");
}

const eMemberDeclaration* eScopeSupport::_addImplicitPredicateDomain(const eTypeExpression* arrow) {
  if (!is<eTypeExpression::arrowtype>(arrow))
    messageMgr::internalErrorf(
        eTools::_getCursor_eTypeExpression(arrow), u"%s: Arrow type expression is expected: '%s'",
        u"eScopeSupport::addImplicitPredicateDomain", eTools::_typeExpression2Message(arrow));
  const eSymbol name = _mk_implicitPredicateDomainName(arrow);
  // A domain of a class implementation's scope is read when the file's code is finished.
  const holderRegionGuard withScope(child_);
  eScope::lookUpIdent own{name, 0, eScope::lookUpKind::domain(), eScope::reportError::silent()};
  const declarationList found = _lookUp_inScopeOnly(own);
  if (found.size() == 1) return found[0];
  eArrowTypeInfo* info = as<eTypeExpression::arrowtype>(arrow).info;
  const std::u16string_view text(name);
  auto* domainInfo = eDomainInfo::_new(info->_getCursor(), 0, text, child_, arrow);
  const eMemberDeclaration* domain =
      mkMemberDeclaration::domain(domainInfo, mk_eMemberName(eName{name, text}), {});
  info->originalPredicateDomainOpt(domain);
  domainInfo->setUniqueType(arrow);
  domainInfo->setNormalizedType(arrow);
  domainInfo->setUsed(eMemberInfo::isUsedState::usedstate);
  domainInfo->isInternal(true);
  addDomain(domain);
  return domain;
}

} // namespace cvx::compiler::eTree
