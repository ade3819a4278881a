// The information of an anonymous predicate in a clause: everything a named term carries, plus
// the generated predicate's name and declaration, its own clause information, the terms it
// captures from the enclosing clause, the variable holding This, and the variables seen by
// binding analysis before it.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"

namespace cvx::compiler::eTree {

class eAnonymousPredicateTermInfo : public eNamedTermInfo {
public:
  eAnonymousPredicateTermInfo(const cursor& position, std::u16string_view name);
  // The other's data with a cloned clause information and an empty seen-map.
  explicit eAnonymousPredicateTermInfo(const eAnonymousPredicateTermInfo& other);
  static eAnonymousPredicateTermInfo* _new(const cursor& position, std::u16string_view name);
  static eAnonymousPredicateTermInfo* _new_info(const eAnonymousPredicateTermInfo& other);

  void predicateName(eSymbol name) { predicateName_ = name; }
  eSymbol predicateName() const { return predicateName_; }
  void predicateDeclaration(const eMemberDeclaration* declaration);
  const eMemberDeclaration* predicateDeclaration() const {
    return predicateDeclaration_.get(*this, "predicatedeclaration");
  }
  void preSeen(bindAnalysisSeenMap::seen seen) { preSeen_ = seen; }
  bindAnalysisSeenMap::seen preSeen() const { return preSeen_; }
  // Replaces all captured terms by the given ones.
  void capturedTerms(eList<eTerm> terms);
  const listField<const eTerm*>& capturedTerms() const { return captured_; }
  eClauseInfo* clauseInfo() const { return clauseInfo_; }
  bool isClosure() const { return predicateDeclaration_.isSet(); }
  void addCaptured(const eTerm* term) { captured_.add(*this, term, "capturedterm_fact"); }
  void setThisVarInfo(variableInfo* variable) { thisVariable_.set(*this, variable, "thisvarinfo_fact"); }
  variableInfo* _tryGetThisVarInfo() const {
    return thisVariable_.tryGet() ? *thisVariable_.tryGet() : nullptr;
  }

  CVX_INFO_CLASS(eAnonymousPredicateTermInfo)

private:
  eSymbol predicateName_;
  bindAnalysisSeenMap::seen preSeen_ = bindAnalysisSeenMap::empty;
  requiredField<const eMemberDeclaration*> predicateDeclaration_;
  listField<const eTerm*> captured_;
  eClauseInfo* clauseInfo_;
  atMostOneField<variableInfo*> thisVariable_;
};

} // namespace cvx::compiler::eTree
