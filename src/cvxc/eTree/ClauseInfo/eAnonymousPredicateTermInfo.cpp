// Anonymous-predicate information.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::eTree {

// Builds, copies and fills the information of an anonymous predicate. Both constructors give the
// object a clause information of its own, while the declaration, the captured terms and the This
// variable are pointers that a copy shares with its source.
eAnonymousPredicateTermInfo::eAnonymousPredicateTermInfo(const cursor& position, std::u16string_view name)
    : eNamedTermInfo(position), predicateName_(runtime::InsertSymbol(name)) {
  // eClauseInfo::_new allocates from currentRegion(), so the holder's region is made current
  // first; otherwise the clause information would land in whatever region the caller was using.
  regionGuard guard(holderRegion());
  clauseInfo_ = eClauseInfo::_new(_getCursor());
}

eAnonymousPredicateTermInfo::eAnonymousPredicateTermInfo(const eAnonymousPredicateTermInfo& other)
    : eNamedTermInfo(static_cast<const eNamedTermInfo&>(other)), predicateName_(other.predicateName_) {
  regionGuard guard(holderRegion());
  clauseInfo_ = eClauseInfo::_new_info(*other.clauseInfo_);
  // The declaration is a required field, so it is read only when isClosure() reports it set; a
  // source without one yields a copy without one.
  if (other.isClosure()) predicateDeclaration(other.predicateDeclaration());
  if (variableInfo* self = other._tryGetThisVarInfo()) setThisVarInfo(self);
  for (const eTerm* term : other.captured_) addCaptured(term);
}

eAnonymousPredicateTermInfo* eAnonymousPredicateTermInfo::_new(const cursor& position,
                                                               std::u16string_view name) {
  return currentRegion().make<eAnonymousPredicateTermInfo>(position, name);
}

eAnonymousPredicateTermInfo*
eAnonymousPredicateTermInfo::_new_info(const eAnonymousPredicateTermInfo& other) {
  return currentRegion().make<eAnonymousPredicateTermInfo>(other);
}

void eAnonymousPredicateTermInfo::predicateDeclaration(const eMemberDeclaration* declaration) {
  predicateDeclaration_.set(*this, declaration, "predicatedeclaration");
}

void eAnonymousPredicateTermInfo::capturedTerms(eList<eTerm> terms) {
  captured_.clear();
  for (const eTerm* term : terms) addCaptured(term);
}

} // namespace cvx::compiler::eTree
