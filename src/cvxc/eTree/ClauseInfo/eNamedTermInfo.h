// What the analyses learn about names, calls and unifications: the candidate declarations of a
// name with their substitutions and the one chosen (tentatively, undone through an undo source),
// a call's flow pattern and last-call mode, and whether a unification is a must-unify, with the
// terms needed to report one that cannot succeed (once).
#pragma once

#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eListField.h"
#include "cvxc/eTree/eSideFields.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/eValidityInfo.h"

namespace cvx::compiler::eTree {

class eNamedTermInfo : public eTermInfo {
public:
  explicit eNamedTermInfo(const cursor& position) : eTermInfo(position) {}
  eNamedTermInfo(const cursor& position, const eTypeExpression* type, const eTypeExpression* contextType,
                 const eMemberDeclaration* declaration);
  explicit eNamedTermInfo(const eNamedTermInfo& other);
  static eNamedTermInfo* _new(const cursor& position);
  static eNamedTermInfo* _new(const cursor& position, const eTypeExpression* type,
                              const eTypeExpression* contextType, const eMemberDeclaration* declaration);
  static eNamedTermInfo* _new_info(const eNamedTermInfo& other);

  void set_eNamedTermInfo(eNamedTermInfo& target) const;
  // Stores the candidates; with a fact variable among them every property is dropped.
  void declSubstList(eList<declSubst> candidates);
  // Stores candidates known to hold no fact variable, as they are.
  void declSubstList_withoutFactVariable(eList<declSubst> candidates) { candidates_.set(*this, candidates); }
  // The same, and the instances cached from earlier candidates are made again from these on the
  // next request (a member found anew in an object type).
  void replaceDeclSubstList(eList<declSubst> candidates);
  eList<declSubst> declSubstList() const { return candidates_.get(); }
  eList<eMemberDeclaration> _getMemberDeclarationList() const;
  // Sets the cache to the instances and the candidates to their declarations and substitutions.
  void memberAndTypeInstanceList(eList<memberAndTypeInstance> instances);
  // The cached instances, built from the candidates on first request.
  eList<memberAndTypeInstance> memberAndTypeInstanceList();
  bool hasMemberAndTypeInstances() const { return flag(instancesCached); }
  // The candidate's instance as the cache makes it (in the current region): the declaration's
  // type as this term sees it, with fresh meta-variables for its type variables.
  const memberAndTypeInstance* mkMemberAndTypeInstance(const declSubst* candidate);
  // Caches instances made for an equal list of candidates; the candidates stay as they are.
  void shareMemberAndTypeInstanceList(eList<memberAndTypeInstance> instances) {
    instances_.set(*this, instances);
    flag(instancesCached, true);
  }
  const eMemberDeclaration* _tryGetMemberDeclaration() const;
  // Internal error "MemberDeclaration hasn't been set" without one.
  const eMemberDeclaration* _getMemberDeclaration() const;
  void setMemberDeclaration(const eMemberDeclaration* declaration);
  void setMemberDeclaration_withCheck(const eMemberDeclaration* declaration);
  // Tentative: undoing the source removes the choice and the variable types.
  void setMemberDeclaration(eUndoSource& source, const eMemberDeclaration* declaration);
  void resetMemberDeclaration(const eMemberDeclaration* declaration);
  void resetMemberDeclaration(eUndoSource& source, const eMemberDeclaration* declaration);
  // Tentative, on an empty field: undoing the source empties the field again. A field that holds
  // a type already is left to setType's rules and nothing is registered.
  void setType(eUndoSource& source, const eTypeExpression* type);
  void setContextType(eUndoSource& source, const eTypeExpression* type);
  using eTermInfo::setContextType;
  using eTermInfo::setType;
  // The single candidate's substitution, the empty one once a declaration is chosen, else the
  // internal error "Not a unique typeSubst".
  typeSubstitution* _getTypeSubstitution() const;
  void isCalledViaThunk(bool v) { flag(calledViaThunk, v); }
  bool isCalledViaThunk() const { return flag(calledViaThunk); }
  void isFactVariableOrPropertyAssign(bool v) { flag(factVariableOrPropertyAssign, v); }
  bool isFactVariableOrPropertyAssign() const { return flag(factVariableOrPropertyAssign); }
  void isAccessToSubTermWithoutFunctor(bool v) { flag(accessToSubTermWithoutFunctor, v); }
  bool isAccessToSubTermWithoutFunctor() const { return flag(accessToSubTermWithoutFunctor); }
  void variableTypes(eList<eTypeExpression> types);
  eList<eTypeExpression> variableTypes() const {
    return flag(hasVariableTypes) ? *static_cast<const eList<eTypeExpression>*>(
                                        sideFieldValue(*this, sideField::namedTermVariableTypes))
                                  : eList<eTypeExpression>{};
  }

  CVX_INFO_CLASS(eNamedTermInfo)

private:
  static void unbindListener(void* object, eUndoSource& source);
  static void untypeListener(void* object, eUndoSource& source);
  static void uncontextListener(void* object, eUndoSource& source);

  // The flags, one bit each in the byte the term information keeps for them. Only calls of
  // polymorphic members get variable types: they are a side field.
  enum flagBit : unsigned {
    calledViaThunk,
    factVariableOrPropertyAssign,
    accessToSubTermWithoutFunctor,
    instancesCached,
    hasVariableTypes
  };
  bool flag(flagBit bit) const { return classBits(bit, 1) != 0; }
  void flag(flagBit bit, bool value) { classBits(bit, 1, value); }

  eListField<declSubst> candidates_;
  atMostOneField<const eMemberDeclaration*> memberDeclaration_;
  eListField<memberAndTypeInstance> instances_; // the cache, when the flag instancesCached is set
};

class eApplicationInfo : public eTermInfo {
public:
  enum class lastCallOptimizationMode : std::uint8_t { finalcall = 1, tailcall };

  explicit eApplicationInfo(const cursor& position) : eTermInfo(position) {}
  eApplicationInfo(const cursor& position, const eTypeExpression* type, const eTypeExpression* contextType)
      : eTermInfo(position, type, contextType) {}
  explicit eApplicationInfo(const eApplicationInfo& other);
  static eApplicationInfo* _new(const cursor& position);
  static eApplicationInfo* _new(const cursor& position, const eTypeExpression* type,
                                const eTypeExpression* contextType);
  static eApplicationInfo* _new_info(const eApplicationInfo& other);

  void setFlowPattern(const eFlowPattern* pattern);
  const eFlowPattern* _getFlowPattern() const { return flowPattern_.get(*this, "flowpattern"); }
  void set_eApplicationInfo(eApplicationInfo& target) const;
  void gen_IsCalculated(bool v) { classBits(calculatedBit, 1, v); }
  bool gen_IsCalculated() const { return classBits(calculatedBit, 1) != 0; }
  std::optional<lastCallOptimizationMode> _tryGetLastCallOptimizationMode() const {
    const unsigned mode = lastCall();
    return mode ? std::optional(static_cast<lastCallOptimizationMode>(mode)) : std::nullopt;
  }
  void setLastCallOptimizationMode(lastCallOptimizationMode mode) {
    classBits(lastCallFirstBit, lastCallBitCount, static_cast<unsigned>(mode));
  }
  void gen_RemoveLastCallOptimizationMode() { classBits(lastCallFirstBit, lastCallBitCount, 0); }
  void fixedReturnTypeOpt(const eTypeExpression* type);
  const eTypeExpression* fixedReturnTypeOpt() const {
    return classBits(fixedReturnTypeBit, 1) ? static_cast<const eTypeExpression*>(sideFieldValue(
                                                  *this, sideField::applicationFixedReturnType))
                                            : nullptr;
  }
  void deb_SkipCursorOnCall(bool v) { classBits(skipCursorOnCallBit, 1, v); }
  bool deb_SkipCursorOnCall() const { return classBits(skipCursorOnCallBit, 1) != 0; }

  CVX_INFO_CLASS(eApplicationInfo)

private:
  // The small fields, in the byte the term information keeps for them: whether calculated, the
  // lastCallOptimizationMode (0 for none), whether the cursor is skipped on the call, and whether
  // a return type is fixed (only reserved terms fix one: it is a side field).
  static constexpr unsigned calculatedBit = 0;
  static constexpr unsigned lastCallFirstBit = 1;
  static constexpr unsigned lastCallBitCount = 2;
  static constexpr unsigned skipCursorOnCallBit = 3;
  static constexpr unsigned fixedReturnTypeBit = 4;
  unsigned lastCall() const { return classBits(lastCallFirstBit, lastCallBitCount); }

  requiredField<const eFlowPattern*> flowPattern_;
};

class eUnifyTermInfo : public eValidityInfo {
public:
  eUnifyTermInfo(const cursor& position, bool isUserDefined, bool isMustUnify)
      : eValidityInfo(position), isUserDefined_(isUserDefined), isMustUnify_(isMustUnify) {}
  explicit eUnifyTermInfo(const eUnifyTermInfo& other);
  // Made by the compiler / written in the source.
  static eUnifyTermInfo* _new(const cursor& position, bool isMustUnify);
  static eUnifyTermInfo* _new_user(const cursor& position, bool isMustUnify);
  static eUnifyTermInfo* _new_info(const eUnifyTermInfo& other);

  void isGeneratedMark(bool v) { isGeneratedMark_ = v; }
  bool isGeneratedMark() const { return isGeneratedMark_; }
  bool isUserDefined() const { return isUserDefined_; }
  bool isMustUnify() const { return isMustUnify_; }
  const eTerm* matchTermOpt() const { return matchTerm_; }
  void typeLibraryOpt(const eTerm* term);
  const eTerm* typeLibraryOpt() const { return typeLibrary_; }
  const eTerm* originalUnifyTerm() const { return originalUnifyTerm_; }
  void saveOriginalUnifyTermIfNone_mustUnify(const eTerm* term);
  void saveMatchTermIfNone_mustUnify(const eTerm* term);
  bool needsSaveTypeLibraryTerm_mustUnify(bool flag) const;
  // A must-unify that cannot succeed: c540 once per unification, with the saved original's
  // texts when there is one.
  void reportTermsAreNotMatched_ifMustUnify(const eTerm* left, const eTerm* right);
  void reportTermsAreNotMatched_ifMustUnify_images(std::u16string_view left, std::u16string_view right);

  CVX_INFO_CLASS(eUnifyTermInfo)

private:
  bool tryGetErrorReportInfo(cursor& position, std::u16string& left, std::u16string& right) const;

  bool isGeneratedMark_ = false;
  bool isUserDefined_;
  bool isMustUnify_;
  const eTerm* matchTerm_ = nullptr;
  const eTerm* typeLibrary_ = nullptr;
  const eTerm* originalUnifyTerm_ = nullptr;
};

} // namespace cvx::compiler::eTree
