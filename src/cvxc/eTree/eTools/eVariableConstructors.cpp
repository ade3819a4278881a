// Constructors of variable occurrences, functor references and matches, link and member names.
#include "cvxc/eTree/eTools/eVariableConstructors.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "runtimeCore/symbolTable.h"

namespace cvx::compiler::eTree::eTools {
namespace {

// The two binding states of an occurrence share one information: both stand at its position,
// which is taken from the occurrence's own as it is kept (packed once, not twice).
eVariableInfo* occurrence(const cursor& position, variableInfo* shared, bool binding) {
  eVariableInfo* info = eVariableInfo::_new(position);
  info->setVariableInfo(shared);
  eBaseInfo* at = currentRegion().make<eBaseInfo>(*info, eBaseInfo::copiedCursor{});
  // The states and the transition must agree: a binding occurrence is free before, bound after and
  // beingbound; any other is bound on both sides and boundtobound.
  info->setBindingStateBefore(binding ? mkBindingState::freebs(at) : mkBindingState::boundbs(at));
  info->setBindingStateAfter(mkBindingState::boundbs(at));
  info->setBindingTransition(binding ? eVariableInfo::bindingTransition::beingbound
                                     : eVariableInfo::bindingTransition::boundtobound);
  return info;
}

} // namespace

eVariableInfo* _mk_eVariableInfo_unbound(const cursor& position, variableInfo* shared) {
  return occurrence(position, shared, true);
}

eVariableInfo* _mk_eVariableInfo_bound(const cursor& position, variableInfo* shared) {
  return occurrence(position, shared, false);
}

const eLocation* _mk_anonymousVariable(const cursor& position, eClauseInfo& clause,
                                       const eTypeExpression* type) {
  // The symbol is inserted once, on the first call, but each call makes its own variableInfo, so
  // two anonymous variables never share a binding.
  static const eSymbol anonymous = runtime::InsertSymbol(u"_");
  variableInfo* shared = variableInfo::_new(anonymous, clause);
  // Without a type the variable is left untyped here and no null type is stored.
  if (type) shared->setType(type);
  return mkLocation::anonymous(_mk_eVariableInfo_unbound(position, shared));
}

// Sets the type on the shared information itself, so other occurrences of the variable see it too.
// Unlike in _mk_anonymousVariable, the type is stored without a null test.
const eLocation* _mk_unboundVariable2(const cursor& position, eSymbol name, eText text,
                                      const eTypeExpression* type, variableInfo* shared) {
  shared->setType(type);
  return mkLocation::variablename(_mk_eVariableInfo_unbound(position, shared), eName{name, text});
}

newVariable _mk_unboundVariable(const cursor& position, std::u16string_view prefix,
                                const eTypeExpression* type, eClauseInfo& clause) {
  // The generated name serves as both symbol and text. The shared information is returned with the
  // binding so that the caller can make bound occurrences from it.
  const eSymbol name = _nextVarName(prefix);
  variableInfo* shared = variableInfo::_new(name, clause);
  return {shared, _mk_unboundVariable2(position, name, name, type, shared)};
}

newVariable _mk_unboundUserVariable(const cursor& position, eSymbol name, eText text,
                                    const eTypeExpression* type, eClauseInfo& clause) {
  variableInfo* shared = variableInfo::_newUserVariable(name, clause);
  // The text as given is offered to the variable along with its position, because the symbol and
  // the text are separate arguments and may differ.
  shared->setOriginalNameAndCursor_IfNeed(text, position);
  return {shared, _mk_unboundVariable2(position, name, text, type, shared)};
}

// Takes name and type from the shared information, so the variable must exist already. The symbol
// is also used as the text; a different text given at the binding is not repeated here.
const eLocation* _mk_boundVariable(const cursor& position, variableInfo* shared) {
  const eSymbol name = shared->name();
  return mkLocation::variablename(_mk_eVariableInfo_bound(position, shared), eName{name, name});
}

std::pair<const eLocation*, const eLocation*> mk_newVariablePair(std::u16string_view prefix,
                                                                 const cursor& position,
                                                                 const eTypeExpression* type,
                                                                 eClauseInfo& clause) {
  // The binding is made first because the bound occurrence needs its shared variable; both
  // locations then refer to the same variableInfo.
  const newVariable made = _mk_unboundVariable(position, prefix, type, clause);
  return {made.binding, _mk_boundVariable(position, made.shared)};
}

const eFunctor* _mk_eFunctor(const eCursorInfo& info, const eMemberDeclaration* functor) {
  if (!is<eMemberDeclaration::functor>(functor))
    messageMgr::internalErrorf(info._getCursor(), u"%s: Excepted functor, but arg is: %s", u"mk_eFunctor",
                               _member2Message(functor));
  // The normalised type is preferred, with the member's own type as the fallback when there is
  // none. The chosen type fills both type arguments of the name information below.
  const eTypeExpression* type = functor->info->_tryGetNormalizedType();
  if (!type) type = functor->info->_getType();
  eNamedTermInfo* named = eNamedTermInfo::_new(info._getCursor(), type, type, functor);
  return mk_eFunctor(named, functor->name->name);
}

const eTerm* _mk_functorMatch(eUnifyTermInfo* info, const eLocation* location,
                              const eMemberDeclaration* functor) {
  // Any other member skips this block and reaches _mk_eFunctor, which reports the internal error.
  if (is<eMemberDeclaration::functor>(functor)) {
    const auto* functorInfo = static_cast<const eFunctorInfo*>(functor->info);
    const eMemberDeclaration* domain = functorInfo->_getDomain();
    if (domain && is<eMemberDeclaration::domain>(domain)) {
      const eTypeExpression* type = domain->info->_getType();
      // With a single functor each value of the domain is built by it, so the test could not fail
      // and location is not needed; with two or more the match stays. The check looks at the
      // domain's type as it stands, so a type that is not itself compound also keeps the match.
      if (is<eTypeExpression::compoundtype>(type) &&
          as<eTypeExpression::compoundtype>(type).functors.size() == 1)
        return _mk_succeedTerm(*info);
    }
  }
  return mkTerm::functormatch(info, location, _mk_eFunctor(*info, functor));
}

const eTerm* _mk_LinkName(const cursor& position, std::u16string_view text) {
  return _mk_StringConstant(position, text);
}

const eMemberName* _mk_MemberName(eSymbol name, eText text) {
  return mk_eMemberName(eName{name, text});
}

void pair_nd(eList<eMemberDeclaration> members,
             eYield<const eMemberDeclaration*, const eMemberDeclaration*> yield) {
  // Written as i + 1 < size because size - 1 would wrap around for an empty list. No pairs come
  // from zero or one member, and four give 3 + 2 + 1 = 6. When yield returns false, the return
  // leaves both loops at once.
  for (std::uint32_t i = 0; i + 1 < members.size(); ++i)
    for (std::uint32_t j = i + 1; j < members.size(); ++j)
      if (!yield(members[i], members[j])) return;
}

} // namespace cvx::compiler::eTree::eTools
