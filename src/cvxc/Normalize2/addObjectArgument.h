// The hidden arguments of a clause made explicit: a function compiled as a predicate returns its
// result through a last argument, an object member takes the object as a first argument and binds
// THIS to it, calls of object members pass the object, and THIS used where the class's
// construction type is expected reads the child object ("Child$This").
#pragma once

#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler {
class variableInfo;
}

namespace cvx::compiler {

using namespace eTree;

// One object per clause: the THIS argument, the "Child$This" variable and the number given to the
// former result belong to the clause in hand.
class addObjectArgument : public eTermRewriterSupport {
public:
  static const eClause* _addObjectArgument(eClassImplementation* implementation, const eClause* clause);

  const eTerm* _visit_location(eTermInfo* info, const eLocation* where) override;
  const eTerm* _visit_objectSelectorApplication(eTermInfo* info, const eTerm* object,
                                                const eSelector* selector) override;
  const eTerm* _visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                      eList<eTerm> arguments) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body) override;
  const eLocation* _visit_eLocation(const eLocation* location) override;
  // The arguments of a call; those that hold nothing the pass changes are kept without a visit.
  eList<eTerm> _visit_eTerm_list(eList<eTerm> terms) override;

private:
  addObjectArgument(eClassImplementation* implementation, eClauseInfo& clause)
      : implementation_(implementation), clause_(clause) {
    keepsUnchangedTerms_ = true;
    walkConjunctionsInOneLoop<addObjectArgument>();
  }

  struct headAndResult {
    eList<eTerm> arguments;
    const eTerm* result;
  };
  headAndResult maybeAddReturnValue(eList<eTerm> arguments, const eTerm* result);
  eList<eTerm> _aoa_arguments(eList<eTerm> arguments);
  const eTerm* _aoa_thisBindings(const eTerm* body);

  bool isThis(eTermInfo* info) const;
  // A constant of data, a type library, a name, or a location that is neither THIS nor the former
  // result.
  bool staysAsItIs(const eTerm* term) const;
  const eTypeExpression* formalConstructionType() const;
  const eTerm* _aoa_this_usageType(const eTypeExpression* usage, eTermInfo* info, const eTerm* term);
  variableInfo* _getChildThisVarInfo();
  const eTerm* thisArgumentTerm() const;
  const eTerm* _getThisVariable(const cursor& at, const eMemberDeclaration* called);
  bool tryFunctionToPredicate_term(const eTerm* callee) const;
  const eTerm* aoa_application(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments);
  const eTerm* binding(variableInfo* shared, eSymbol symbol, eText name, const eTerm* value) const;

  eClassImplementation* implementation_;
  eClauseInfo& clause_;
  const eLocation* thisLocation_ = nullptr;
  const eTypeExpression* thisType_ = nullptr;
  variableInfo* childThis_ = nullptr;
  std::optional<std::int32_t> resultNumber_;
};

} // namespace cvx::compiler
