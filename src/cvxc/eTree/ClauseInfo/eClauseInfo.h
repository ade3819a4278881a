// The information of a clause: the member it implements, its shared variables (one per head
// argument, result and functor-component position, found again by location and depth), the
// terms that give type libraries, local subroutines, the This variable, the entry guard, the
// clause's substitution, flags, and the debug data (line numbers, stack frame, code range).
#pragma once

#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eValidityInfo.h"
#include "cvxc/eTree/eYield.h"

#include <optional>

namespace cvx::compiler::eTree {

class eClauseInfo : public eValidityInfo {
public:
  struct stackFrameInfo {
    std::uint32_t size = 0;
    bool flag = true;
  };
  struct entryGuardInfo {
    cursor position;
    eText first;
    eText second;
    const eTerm* term;
  };

  explicit eClauseInfo(const cursor& position);
  // The clone of a copied clause: marks both as cloned and copies the flags and debug data only.
  explicit eClauseInfo(eClauseInfo& other);
  static eClauseInfo* _new(const cursor& position);
  static eClauseInfo* _new_info(eClauseInfo& other);

  // Locations on an occurrence, connected to the clause's shared variable of that location.
  const eLocation* _mk_functorComponent(const eTypeExpression* type, eVariableInfo* occurrence,
                                        const eLocation* parent, const eFunctor* functor,
                                        std::uint32_t index);
  const eLocation* _mk_argument(const eTypeExpression* type, eVariableInfo* occurrence, std::int32_t index);
  const eLocation* _mk_resultLocation(const eTypeExpression* type, eVariableInfo* occurrence);

  // The exception "Declaration not set" while none is set.
  const eMemberDeclaration* _getMemberDeclaration() const;
  // Stores the declaration and reports a retired member's implementation (c305 with "See also").
  void setMemberDeclaration(const eMemberDeclaration* declaration);
  void resetMemberDeclaration(const eMemberDeclaration* declaration);
  const eMemberDeclaration* _tryGetMemberDeclaration() const;
  void setTypeSubstitution(typeSubstitution* substitution);
  // The empty substitution unless another is set.
  typeSubstitution* getTypeSubstitution() const {
    if (hasTypeSubstitution_)
      return static_cast<typeSubstitution*>(
          const_cast<void*>(sideFieldValue(*this, sideField::clauseSubstitution)));
    typeSubstitution* empty = runContext().nullSubstitution;
    return empty ? empty : emptySubstitution();
  }
  void resetVariableInfo() { variables_.clear(); }
  // Unlinks the variables the predicate holds for; the others keep their order.
  template <class Predicate> void removeVariableInfoIf(Predicate holds) { variables_.removeIf(holds); }
  void addVariableInfo(variableInfo* variable);
  void _getVariableInfo_nd(eYield<variableInfo*> yield) const;
  void addDeletedVariableInfo(variableInfo* variable);
  void _getDeletedVariableInfo_nd(eYield<variableInfo*> yield) const;
  // The variables and the deleted variables in the order added, for a caller that visits every
  // one: a loop over the list itself, with no call per variable.
  const listField<variableInfo*>& variableInfos() const { return variables_; }
  const listField<variableInfo*>& deletedVariableInfos() const { return deletedVariables_; }
  bool isObjectMember() const;
  bool isFact() const;
  void addTypeVar2term(const eTypeVariable* variable, const eTerm* term);
  const eTerm* _tryGetTermByTypeVar(const eTypeVariable* variable) const;
  void getTypeVar2term_nd(eYield<const eTypeVariable*, const eTerm*> yield) const;
  // Once per reference object.
  void registerLocalSubroutine(eTermReferenceInfo* reference);
  void _getLocalSubroutine_nd(eYield<eTermReferenceInfo*> yield) const;
  bool canBeProfiled() const { return !isDelegate_ && !isPropertyImplementationAsFact_; }
  bool isThisVariable_eTerm(const eTerm* term) const;
  bool isThisVariable_eLocation(const eLocation* location) const;
  void isPropertyImplementation_AsFact(bool value) { isPropertyImplementationAsFact_ = value; }
  bool isPropertyImplementation_AsFact() const { return isPropertyImplementationAsFact_; }
  void isDelegate(bool value) { isDelegate_ = value; }
  bool isDelegate() const { return isDelegate_; }
  void isCloned(bool value) { isCloned_ = value; }
  bool isCloned() const { return isCloned_; }
  void thisVariableInfoOpt(variableInfo* variable);
  variableInfo* thisVariableInfoOpt() const { return thisVariable_; }
  void entryGuardInfoOpt(std::optional<entryGuardInfo> guard);
  std::optional<entryGuardInfo> entryGuardInfoOpt() const {
    if (!hasEntryGuard_) return std::nullopt;
    return *static_cast<const entryGuardInfo*>(sideFieldValue(*this, sideField::clauseEntryGuard));
  }
  bool isAnonymous() const;
  // With debug information on, the start and end lines of the other clause's cursor.
  void deb_SaveClauseLineNumbers(const eCursorInfo& other);
  // Made on first request, in this object's region.
  eAddressRange* deb_AddressRange();
  const listField<std::uint32_t>& deb_HeadLineNo_list() const { return headLines_; }
  const listField<std::uint32_t>& deb_LastClauseLineNo_list() const { return lastLines_; }
  void deb_StackFrameInfo(stackFrameInfo info) {
    stackFrameSize_ = info.size;
    stackFrameFlag_ = info.flag;
  }
  stackFrameInfo deb_StackFrameInfo() const { return stackFrameInfo{stackFrameSize_, stackFrameFlag_}; }
  void deb_FirstGeneratedUserClauseIndex(std::uint32_t index) { firstGeneratedUserClauseIndex_ = index; }
  std::uint32_t deb_FirstGeneratedUserClauseIndex() const { return firstGeneratedUserClauseIndex_; }
  void deb_TotalUserClauses(std::uint32_t count) { totalUserClauses_ = count; }
  std::uint32_t deb_TotalUserClauses() const { return totalUserClauses_; }

  CVX_INFO_CLASS(eClauseInfo)

private:
  struct locationEntry {
    const eLocation* location;
    std::uint32_t depth;
    variableInfo* variable;
  };
  struct typeVarEntry {
    const eTypeVariable* variable;
    const eTerm* term;
  };
  void setVariableSharedInfo(eSymbol name, const eLocation* location, eVariableInfo* occurrence,
                             const eTypeExpression* type);
  // The occurrence shares the variable of an equal known location, when there is one.
  bool shareKnownLocation(const eLocation* location, eVariableInfo* occurrence) const;
  // A new location with a new variable of this name and type, shared by the occurrence.
  void addLocation(std::u16string_view name, const eLocation* location, eVariableInfo* occurrence,
                   const eTypeExpression* type);
  void addLocation(eSymbol name, const eLocation* location, eVariableInfo* occurrence,
                   const eTypeExpression* type);
  void checkMemberCanHaveClause(const eMemberDeclaration* declaration);
  static typeSubstitution* emptySubstitution();

  // The small fields first: they fill the base's last word and the next one (the stack frame's
  // size and flag apart, which together would take a padded word).
  bool isPropertyImplementationAsFact_ = false;
  bool isDelegate_ = false;
  bool isCloned_ = false;
  // Few clauses have an entry guard or a substitution other than the empty one: side fields.
  bool hasEntryGuard_ = false;
  bool hasTypeSubstitution_ = false;
  bool stackFrameFlag_ = stackFrameInfo{}.flag;
  std::uint32_t stackFrameSize_ = stackFrameInfo{}.size;
  std::uint32_t firstGeneratedUserClauseIndex_ = 0;
  std::uint32_t totalUserClauses_ = 1;
  listField<std::uint32_t> headLines_;
  listField<std::uint32_t> lastLines_;
  requiredField<eAddressRange*> addressRange_;
  atMostOneField<const eMemberDeclaration*> memberDeclaration_;
  listField<variableInfo*> variables_;
  listField<variableInfo*> deletedVariables_;
  listField<locationEntry> locations_;
  listField<typeVarEntry> typeVariables_;
  listField<eTermReferenceInfo*> localSubroutines_;
  variableInfo* thisVariable_ = nullptr;
};

} // namespace cvx::compiler::eTree
