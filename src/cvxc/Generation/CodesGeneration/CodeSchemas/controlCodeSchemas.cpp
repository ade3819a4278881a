// The control family of the schema dispatcher: calls, and the control constructs as their schemas
// are built; a kind without a schema records c998 "code schema for '<kind>'" at the term.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/builtinPredicatesCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/caseCodeSchema.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finallyCodeSchema.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/ifThenElseCodeSchema.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/matchCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::Generation {

namespace {

using namespace eTree;
using K = eTerm::Kind;
using cm = basicTypes::continuedMode;

// Turns a term of the control kinds into a call of the schema that codes it and hands back the
// continued mode, which tells the caller how control leaves the term. code_Term selects by the
// term's kind and unpacks its fields; applications go on to code_TermApplication, which selects
// again by what is applied: a location, a predicate or constructor member, or a reserved term.
// Some schemas return their own mode, while for the others it is set here to cm_continued. No
// state is kept in between: what concerns the clause travels in parameter.
cm code_TermApplication(const eTerm* term, schemaParameter& parameter) {
  const auto& application = as<eTerm::termapplication>(term);
  if (is<eTerm::location>(application.applied))
    return callCodeSchemas::_code_VariableCall(application.info->_getCursor(),
                                               as<eTerm::location>(application.applied).where,
                                               application.arguments, parameter);
  // The lookup may yield null, hence the test of member in both conditions below; such a term ends
  // at noSchemaFor.
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(application.applied);
  // A constructor called on an object (the class's creation function calls it on the new object)
  // is called as the object predicate it is.
  if (member && (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member)))
    return callCodeSchemas::_code_MemberCall(term, member, parameter);
  // This test is what permits the cast of info to eReservedTermInfo. A reserved term that matches
  // neither comparison inside falls through to noSchemaFor, which must not return, as no mode
  // follows it.
  if (member && is<eMemberDeclaration::reservedterm>(member)) {
    auto kind = static_cast<const eReservedTermInfo*>(member->info)->_tryGetSpeciallyHandledPredicates();
    if (kind == basicTypes::speciallyHandledPredicates::retractfactdbpredicate) {
      factCodeSchemas::code_RetractFactDB(application.info->_getCursor(), application.arguments, parameter);
      return cm::cm_continued;
    }
    // The argument count is part of the choice: the schema takes a single term, so with zero or
    // two arguments the condition fails and arguments[0] is not read.
    if (kind == basicTypes::speciallyHandledPredicates::iserroneouspredicate &&
        application.arguments.size() == 1) {
      factCodeSchemas::code_IsErroneousCheck(application.info->_getCursor(), application.arguments[0],
                                             parameter);
      return cm::cm_continued;
    }
  }
  // A predicate value is called through a variable (normalisation puts a call's result, a fact or
  // a property in one first); the other fact operations are fact-operation terms by then.
  noSchemaFor(term, u"call of other than a predicate");
}

class controlSchemas final : public schemaFamily {
public:
  cm code_Term(const eTerm* term, schemaParameter& parameter) override {
    // The case label establishes the kind, so each branch can use as<> without testing again. A
    // kind newly routed to this family needs a case here, or it ends in the default branch.
    switch (static_cast<K>(term->kind)) {
    case K::termapplication:
      return code_TermApplication(term, parameter);
    case K::literalmatch: {
      const auto& match = as<eTerm::literalmatch>(term);
      matchCodeSchemas::code_LiteralMatch(match.info, match.matched, match.literal, parameter);
      return cm::cm_continued;
    }
    case K::functormatch: {
      const auto& match = as<eTerm::functormatch>(term);
      matchCodeSchemas::code_FunctorMatch(match.info, match.matched, match.functor, parameter);
      return cm::cm_continued;
    }
    // The schema's mode is passed on unchanged. The clause body tests it to decide whether to load
    // a result and code the skipped last-line markers, so a fixed cm_continued would mislead it
    // when the construct ends in another mode.
    case K::ifthenelseterm: {
      const auto& construct = as<eTerm::ifthenelseterm>(term);
      return ifThenElseCodeSchema::_code_IfThenElse(construct.info, construct.condition, construct.thenPart,
                                                    construct.elsePart, parameter);
    }
    case K::notterm:
      return builtinPredicatesCodeSchemas::_code_Not(as<eTerm::notterm>(term).info,
                                                     as<eTerm::notterm>(term).goal, parameter);
    // Unlike the schema for notterm, this one is not asked for a mode, so the code after the term
    // is taken to follow on directly.
    case K::tobooleanoperation:
      builtinPredicatesCodeSchemas::code_ToBoolean(nullptr, as<eTerm::tobooleanoperation>(term).info,
                                                   as<eTerm::tobooleanoperation>(term).goal, parameter);
      return cm::cm_continued;
    case K::findalloperation: {
      const auto& findAll = as<eTerm::findalloperation>(term);
      builtinPredicatesCodeSchemas::code_FindAll(nullptr, findAll.info, findAll.collected, findAll.goal,
                                                 parameter);
      return cm::cm_continued;
    }
    case K::trapterm: {
      const auto& trap = as<eTerm::trapterm>(term);
      return builtinPredicatesCodeSchemas::_code_Trap(trap.info, trap.goal, trap.error, trap.handler,
                                                      parameter);
    }
    // The otherwise part also influences how the branch is made: a case over 4 functors with 4
    // alternatives can use the jump table only without an else part, and with one its alternatives
    // are tested in turn.
    case K::commoncase: {
      const auto& construct = as<eTerm::commoncase>(term);
      return caseCodeSchema::_code_CommonCase(construct.info, construct.value, construct.cases,
                                              construct.otherwise, parameter);
    }
    case K::finallyterm: {
      const auto& construct = as<eTerm::finallyterm>(term);
      return finallyCodeSchema::_code_Finally(construct.info, construct.goal, construct.always, parameter);
    }
    // One case serves all fact operations: the operation's kind is handed over with the operands,
    // and telling them apart is left to factCodeSchemas.
    case K::factoperation: {
      const auto& operation = as<eTerm::factoperation>(term);
      factCodeSchemas::code_FactOperation(operation.operation, operation.info, operation.fact,
                                          operation.result, operation.second, parameter);
      return cm::cm_continued;
    }
    default:
      noSchemaFor(term); // the dispatcher hands this family only the kinds above
    }
  }
};

} // namespace

// Made on the first call and kept until the program ends, so callers may hold on to the reference.
// The class has no fields, which lets one instance serve all clauses and nested terms.
schemaFamily& controlCodeSchemas() {
  static controlSchemas instance;
  return instance;
}

} // namespace cvx::compiler::Generation
