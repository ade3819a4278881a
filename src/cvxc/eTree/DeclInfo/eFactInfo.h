// The information of a fact or fact variable: its declared mode and the representation that
// follows from it, the functor that builds its terms, class or object membership, where its data
// lives (offset, object-file symbol per file, the places of its arguments), its initial value,
// the properties it implements and the run-time checks its arguments and initialisation need.
#pragma once

#include "cvxc/Support/placeKeeper/placeKeeper.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTreeForward.h"
#include "cvxc/eTree/eYield.h"

#include <vector>

namespace cvx::compiler::eTree {

class eFactInfo : public ePredicateInfo {
public:
  // Modes other than procedure, determ and nondeterm are the internal error "Illegal fact mode".
  eFactInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
            const eTypeExpression* type, basicTypes::predicateMode mode, eMemberKind kind);
  struct variableTag {};
  eFactInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
            const eTypeExpression* type, const eTerm* initValue, eMemberKind kind, variableTag);
  static eFactInfo* _new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                         const eTypeExpression* type, basicTypes::predicateMode mode, eMemberKind kind);
  static eFactInfo* _new_FactVariable(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                      const eTypeExpression* type, const eTerm* initValue, eMemberKind kind);

  // Lays out the fact's data at the offset; returns its size.
  std::uint32_t _calculate_Fact(std::int32_t offset);
  const placeKeeper* _gen_TryGetFactArgumentPlaceKeeper(basicTypes::argumentNumber argument) const;
  const placeKeeper* _gen_GetFactArgumentPlaceKeeper(basicTypes::argumentNumber argument) const;
  bool isSingleUserObjectFact() const;

  // Properties this fact implements. A property's information is a predicate information; the
  // implementation of a retired, local property is reported (305) and recorded all the same.
  void setPropertyImplementation_withClauseOpt(ePredicateInfo* property, typeSubstitution* substitution,
                                               eClauseInfo* clause);
  bool isPropertyImplementation(const ePredicateInfo* property) const;
  void tryGetImplementedProperty_nd(eYield<ePredicateInfo*, typeSubstitution*, eClauseInfo*> yield) const;

  // Initialisation checks of a single user object fact, when the compiler checks facts: needed
  // in every clause, or in the clauses registered.
  void registerFactInitializationCheck(bool allClauses, eClauseInfo* clause);
  bool needFactInitializationCheckInClause(const eClauseInfo* clause) const;
  // The argument (1-based) is held as a pointer that the run-time check looks at.
  bool gen_IsFactArgumentNeedRunTimePointerCheck(basicTypes::argumentNumber argument) const;
  // The type-library term of a generic argument; nullptr when it has none.
  const eTerm* _gen_TryGetArgumentTypeLibrary(basicTypes::argumentNumber argument) const;
  bool gen_IsInlinedFactVariableCheck() const { return _gen_TryGetArgumentTypeLibrary(1) == nullptr; }
  std::int32_t actualArity() const;
  void isCheckedForErroneousValue(bool value) { isCheckedForErroneousValue_ = value; }
  bool isCheckedForErroneousValue() const { return isCheckedForErroneousValue_; }
  const eTerm* initValue() const { return initValue_.get(*this, "initValue"); }
  void factRepresentationKind(basicTypes::factRepresentationKind kind) { representation_ = kind; }
  basicTypes::factRepresentationKind factRepresentationKind() const { return representation_; }
  basicTypes::predicateMode factMode() const { return mode_; }
  void factFunctor(eFunctorInfo* functor);
  eFunctorInfo* factFunctor() const { return functor_.get(*this, "factFunctor"); }
  bool isFactVariable() const { return isFactVariable_; }
  std::int32_t factDataOffset() const { return dataOffset_; }
  // Per file: made on first request.
  referedEntity* factDataReferedEntity();
  bool isPlacesUsedForArguments() const;
  eMemberKind factKind() const { return kind_; }

  CVX_INFO_CLASS(eFactInfo)
  void finish_compile1Source() override;

private:
  struct propertyImplementation {
    ePredicateInfo* property;
    typeSubstitution* substitution;
    eClauseInfo* clause;
  };
  struct argumentTypeLibrary {
    basicTypes::argumentNumber argument;
    const eTerm* term;
  };
  // The places of the arguments in this object file's fact data.
  void makeArgumentPlaces();
  void storePointerChecks(eList<eTypeExpression> types);
  void storeArgumentTypeLibraries(eList<eTypeExpression> types);

  // The small fields first, so that no padding is left between the fields.
  basicTypes::factRepresentationKind representation_;
  basicTypes::predicateMode mode_;
  bool isFactVariable_;
  eMemberKind kind_;
  bool isCheckedForErroneousValue_ = false;
  bool checkInAllClauses_ = false;
  std::int32_t dataOffset_ = 0;
  std::uint32_t placesFile_ = 0;
  requiredField<const eTerm*> initValue_;
  requiredField<eFunctorInfo*> functor_;
  objectFileSymbol dataEntity_;
  listField<placeKeeper*> places_; // name the data symbol of the object file `placesFile_`
  listField<propertyImplementation> properties_;
  listField<eClauseInfo*> checkClauses_;
  listField<basicTypes::argumentNumber> pointerChecks_;
  listField<argumentTypeLibrary> typeLibraries_;
};

} // namespace cvx::compiler::eTree
