// The one shared object of a clause variable, which all its occurrences point to: its name and
// kind, its type (a missing one read becomes a meta-variable named after it), the location it is
// the same as, where its type library is found, its occurrences, the flags of optimisation and
// argument passing, and its debug information. It is also the variable's place keeper.
#pragma once

#include "cvxc/Support/placeKeeper/placeKeeper.h"
#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

namespace cvx::compiler {

class variableInfo final : public placeKeeper, public eTree::eInfoObject {
public:
  enum class variableKind : std::uint8_t { vk_userdefined = 1, vk_internal, vk_tempforgeneration };
  enum class subTermKind : std::uint8_t { sbt_any = 1, sbt_withfunctor, sbt_withoutfunctor };

  variableInfo(eTree::eSymbol name, variableKind kind);
  // An internal variable of no clause, or of the clause (appended to its variables).
  static variableInfo* _new(eTree::eSymbol name);
  static variableInfo* _new(eTree::eSymbol name, eTree::eClauseInfo& clause);
  // A user variable of the clause; with full debug information (and a name other than "_") it
  // gets debug information at once.
  static variableInfo* _newUserVariable(eTree::eSymbol name, eTree::eClauseInfo& clause);
  static variableInfo* _newTemporaryLocalVariable(eTree::eSymbol name);

  // Also records a stack place in the debug information. Without debug information most variables
  // never get a debug record: a record made later takes the stack offset from the place
  // (_getDebugInfo), so that placing a variable allocates nothing.
  void setPlace(const place& where) override {
    placeKeeper::setPlace(where);
    if (!debugInfo_) return;
    if (const auto* stack = std::get_if<cgen::placeKeeper::stack>(&where))
      debugInfo_->stackOffset(stack->offset);
  }

  // Stores the type; over a stored one the internal error "variableInfo::setType: Type already
  // set: <stored> (new: <type>)".
  void setType(const eTree::eTypeExpression* type);
  // Replaces the type; notypeexpression leaves the variable without one.
  void resetType(const eTree::eTypeExpression* type);
  const eTree::eTypeExpression* _getType();
  const eTree::eTypeExpression* _tryGetType() const {
    const auto* type = type_.tryGet();
    return type ? *type : nullptr;
  }
  // The first location stays.
  void setSameAsLocation(const eTree::eLocation* location);
  const eTree::eLocation* _tryGetSameAsLocation() const { return sameAsLocation_; }
  void breakSameAsLocationLink_IfAny();
  // Once per variable (run-time error 311 for a second).
  void setTypeLibLocation(const eTree::eLocation* location);
  // The own type-library location, else the one of the same-as chain's variables.
  const eTree::eLocation* _tryGetTypeLibLocation() const;
  eTree::variableInfo_deb* _getDebugInfo();
  eTree::variableInfo_deb* _needs2DebugInfo() const { return needs2DebugInfo_ ? debugInfo_ : nullptr; }
  // Put in front.
  void addUsage(eTree::eVariableInfo* occurrence);
  void addUsage_withPossibleCursorUpdate(eTree::eVariableInfo* occurrence);
  void _getUsageList(eTree::eYield<eTree::eVariableInfo*> yield) const;
  void setOriginalNameAndCursor_IfNeed(eTree::eText name, const eTree::cursor& position);
  void deb_updateDeletedVariable(const eTree::eTerm* term);
  // A binding of the variable at the location was registered: with full debug information, a
  // variable bound to a component of a compound term records where it lies (the argument that
  // contains it), and the compound's variable lists it as one of its component fields.
  void deb_maybeSetFunctorComponentInfo_onBinding(const eTree::eLocation* location);
  // The debugger may show the variable in the clause head: it lies in (a component of) an input
  // argument.
  bool deb_canBeShownInClauseHead() const;
  // Called by no pass; it answers true whatever the variable's state.
  bool deb_isRemovedCompoundSubterm() const { return true; }
  // The deleted variable stood for a component, made with the functor, of the compound at the
  // location.
  bool deb_isCompoundSubtermMatch(const eTree::eLocation* location, const eTree::eFunctor* functor) const;
  // Walks from the location outwards through components of functors of the kind to an argument;
  // its occurrence, or nullptr.
  static eTree::eVariableInfo* _tryGetBaseArgumentInfoForCompoundSubterm(const eTree::eLocation* location,
                                                                         subTermKind kind);
  static bool isSubtermKindForFunctor(subTermKind kind, const eTree::eFunctorInfo& functor);
  // Both functors name the same member.
  static bool sameFunctors_byInfo(const eTree::eFunctor* a, const eTree::eFunctor* b);

  eTree::eSymbol name() const { return name_; }
  variableKind getVariableKind() const { return kind_; }

  // The flags together, then the words: a clause variable is made for every name and temporary
  // of every clause, so no field is padded to a word of its own.
  bool isUnusedVariable = false;
  bool isVariableReduced = false;
  bool isConverted2FunctorComponent = false;
  bool needsNoAllocation = true;
  bool isOutputArgument = false;
  bool isByValueArgument = false;
  bool isStackReusingEnabled = true;
  bool isRemovedByOptimization = false;
  bool isLocationBoundToArgument = false;
  bool deb_isDisabledInHead = false;
  std::uint32_t deb_ownUserClauseIndex = 1;
  variableInfo* sharedVariableOpt = nullptr;
  const eTree::eTerm* valueOpt = nullptr;
  // Code generation's marks in the branch tree of the variable's clause: the tree and the branch
  // whose bindings took the variable last, whether several branches of that tree hold it, and
  // whether a variable of that tree shares its slot. They answer "does this branch hold the
  // variable" without a search; marks of another tree mean the variable is in none of its branches.
  struct branchMarks {
    std::uint64_t tree = 0;
    std::uint64_t branch = 0;
    bool several = false;
    bool provider = false;
  };
  branchMarks gen_branchMarks;

  CVX_INFO_CLASS(variableInfo)

private:
  static void registerFunctorComponentField(variableInfo* field, variableInfo* compound,
                                            const eTree::eFunctor* functor);
  bool deb_canBeShownInClauseHead2() const;

  struct usageCell {
    eTree::eVariableInfo* occurrence;
    usageCell* next;
  };

  eTree::eSymbol name_;
  eTree::atMostOneField<const eTree::eTypeExpression*> type_;
  eTree::variableInfo_deb* debugInfo_ = nullptr;
  const eTree::eLocation* sameAsLocation_ = nullptr;
  eTree::atMostOneField<const eTree::eLocation*> typeLibLocation_;
  usageCell* usages_ = nullptr; // latest first
  variableKind kind_;
  bool needs2DebugInfo_ = false;
};

} // namespace cvx::compiler
