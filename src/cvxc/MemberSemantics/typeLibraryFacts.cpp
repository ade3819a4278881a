// Type-library facts of generic classes and their initialiser.
#include "cvxc/MemberSemantics/typeLibraryFacts.h"

#include "cvxc/MemberSemantics/generatedNames.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <string>
#include <vector>

namespace cvx::compiler::typeLibraryFacts {

using namespace eTree;

namespace {

// Gives an implementation the declarations that hold the type libraries of its type parameters,
// and the predicate that fills them. addTypeLibraryFacts_eClassImplementation declares a fact
// variable and functor per scope parameter, records the pair of variable and fact on the
// implementation scope, and closes with the database domain that lists the functors.
// addObjectTypelibInitalizerPredicate reads those records back and turns them into parameters and
// assignments. It must therefore run second; with nothing recorded, its predicate would have no
// parameters.
eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// A type parameter written as a parameter of the scope (not made local).
const eTypeVariable::name* scopeParameter(const eTypeVariable* variable) {
  // Null covers two cases, a variable that is not the name alternative and a name not flagged as a
  // scope parameter. Either way the variable gets no fact.
  if (!is<eTypeVariable::name>(variable)) return nullptr;
  const auto& name = as<eTypeVariable::name>(variable);
  return name.isScopeParameter ? &name : nullptr;
}

// The one place where this type is built. The fact variable, its functor's argument and the
// initialiser's parameter all use it, so the three agree for a given type parameter.
const eTypeExpression* typeLibraryType(const eTypeVariable* variable) {
  return mkTypeExpression::typelibtype(mkTypeExpression::typevariable(variable));
}

// The prefix keeps the fact's name apart from the variable's, so that both can stand in one
// assignment, as in @A := A.
eName factName(const eTypeVariable::name& variable) {
  return mkName(u"@" + std::u16string(variable.variable.text));
}

// Declares the fact variable first and then the functor, since the functor's info is built with a
// pointer to the fact. The functor is the result, because that is what the database domain lists;
// the fact is reached later through the scope's record.
const eMemberDeclaration* _addTypeLibraryFact_eClassImplementation(eClassImplementation* implementation,
                                                                   const eTypeExpression* databaseType,
                                                                   const eTypeVariable* variable,
                                                                   eName name) {
  const cursor at = eTools::_getCursor_eTypeVariable(variable);
  eFactInfo* fact = eFactInfo::_new_FactVariable(at, 0, name.text, implementation, typeLibraryType(variable),
                                                 mkTerm::noterm(), eMemberKind::objectmember);
  fact->isInternal(true);
  implementation->addMember_withCheck(
      mkMemberDeclaration::factvariable(fact, mk_eMemberName(name), eMemberKind::objectmember));
  // This record is the only link between the two public functions: the initialiser finds its type
  // variables and facts here.
  scopeOf(implementation)->addTypeLibraryFact(variable, fact, name);
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  arrow->originalArity(1);
  // The functor takes one value of the type library type and yields the database type. For A this
  // is a functor @A whose argument is the type library of A.
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({typeLibraryType(variable)})),
      mkEllipsisType::noellipsis(), databaseType, mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(at)));
  eFunctorInfo* functor = eFunctorInfo::_new_FactOrFactVariable(at, 1, name.text, implementation, type, fact);
  functor->isInternal(true);
  // Completes the link in the other direction, so fact and functor can each be reached from the
  // other.
  fact->factFunctor(functor);
  const eMemberDeclaration* member = mkMemberDeclaration::functor(functor, mk_eMemberName(name));
  implementation->addMember_withCheck(member);
  return member;
}

// Pairs a type variable with the declaration recorded for it. Both pointers are borrowed from the
// tree, not owned.
struct recordedFact {
  const eTypeVariable* variable;
  const eMemberDeclaration* fact;
};

// Collects the records into a vector so that the initialiser can walk them twice in the same
// order, once for its type and once for its clause.
std::vector<recordedFact> recordedFacts(eClassImplementation* implementation) {
  std::vector<recordedFact> facts;
  scopeOf(implementation)
      ->getTypeLibraryFact_nd([&](const eTypeVariable* variable, const eMemberDeclaration* fact) {
        facts.push_back({variable, fact});
        return true;
      });
  return facts;
}

// Makes a new node per call. The head argument and the right side of the assignment are the same
// variable because both names come from the type parameter's text.
const eTerm* variableOf(const eTypeVariable::name& variable, const cursor& at) {
  return mkTerm::location(eTermInfo::_new(at),
                          mkLocation::variablename(eVariableInfo::_new(at),
                                                   generatedNames::variableName(variable.variable.text)));
}

const eTerm* _mkObjectTypelibInitializerAssign(const cursor& at, const eMemberDeclaration* fact,
                                               const eTypeVariable::name& variable) {
  eNamedTermInfo* selector = eNamedTermInfo::_new(at);
  // The selector is tied to the fact's declaration here, so the assignment's target does not rest
  // on the name alone.
  selector->setMemberDeclaration(fact);
  selector->isFactVariableOrPropertyAssign(true);
  const eTerm* named = mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                                         mk_eSelector(selector, fact->name->name));
  // Assignment takes the form of the fact applied to the new value inside an assertionz operation:
  // @A(A) stands for @A := A.
  const eTerm* assigned =
      mkTerm::termapplication(eApplicationInfo::_new(at), named, mkList<eTerm>({variableOf(variable, at)}));
  return mkTerm::factoperation(eTermInfo::_new(at), assigned, mkFactLocation::nolocation(),
                               mkTerm::succeedterm(eSucceedTermInfo::_new(at)),
                               eFactOperationKind::assertionz);
}

} // namespace

void addTypeLibraryFacts_eClassImplementation(eClassImplementation* implementation) {
  const cursor at = implementation->_getCursor();
  const eName database = mkName(std::u16string(implementation->name()) + u"$typeLibDB");
  // The functors need the database type and the domain needs the functors. Referring to the type
  // by name breaks the circle, as the functors can be built before the domain exists. For a class
  // C the name is C$typeLibDB.
  const eTypeExpression* databaseType =
      mkTypeExpression::typename_(mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::noscope(), database));
  std::vector<const eMemberDeclaration*> functors;
  for (const eTypeVariable* variable : implementation->parameterList())
    if (const eTypeVariable::name* parameter = scopeParameter(variable))
      functors.push_back(_addTypeLibraryFact_eClassImplementation(implementation, databaseType, variable,
                                                                  factName(*parameter)));
  // The domain is declared even when no parameter qualifies; its functor list is then empty.
  eDomainInfo* info = eDomainInfo::_new_FactDB(
      at, 0, database.text, implementation,
      mkTypeExpression::compoundtype(
          mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors)), mkTerm::noterm()),
      eMemberKind::objectmember);
  info->isInternal(true);
  const eMemberDeclaration* domain = mkMemberDeclaration::domain(info, mk_eMemberName(database), {});
  implementation->addDomain(domain);
  // Runs after addDomain, so the domain already belongs to the implementation when its first
  // update takes place.
  info->sem_initialUpdate(domain);
}

void addObjectTypelibInitalizerPredicate(eClassImplementation* implementation) {
  const cursor at = implementation->_getCursor();
  // Parameter types, flows, head arguments and assignments all follow the order of this one
  // vector. Position i must mean the same type parameter in each, or a type library would end up
  // in the wrong fact.
  const std::vector<recordedFact> facts = recordedFacts(implementation);
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall);
  arrow->originalArity(1);
  std::vector<const eTypeExpression*> types;
  std::vector<const eFlow*> flows;
  for (const recordedFact& fact : facts) {
    // Types and flows grow together, one input flow per parameter. Two recorded facts for A and B
    // give two type library types and two input flows.
    types.push_back(typeLibraryType(fact.variable));
    flows.push_back(mkFlow::input(eBaseInfo::_new(at)));
  }
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrow,
      eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
      mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flows))));
  const eName name = mkName(u"_object_typelib_initializer");
  ePredicateInfo* predicate = ePredicateInfo::_new(at, 0, name.text, implementation, type);
  predicate->isStackCheckOnCallRequired(false);
  // Marked as used on creation, so this state does not depend on finding a call to it.
  predicate->setUsed(eMemberInfo::isUsedState::usedstate);
  const eMemberDeclaration* member = mkMemberDeclaration::predicate(
      predicate, mk_eMemberName(name), eMemberKind::objectmember, mkTerm::noterm());
  implementation->addMember_withCheck(member);
  scopeOf(implementation)->objectTypelibInitalizer_declaration(member);

  std::vector<const eTerm*> arguments;
  std::vector<const eTerm*> assignments;
  for (const recordedFact& fact : facts) {
    if (!is<eTypeVariable::name>(fact.variable)) continue;
    const auto& variable = as<eTypeVariable::name>(fact.variable);
    // Arguments and assignments take the type parameter's own position, while the predicate and
    // the clause as a whole take that of the implementation.
    const cursor position = eTools::_getCursor_eTypeVariable(fact.variable);
    // Added before the recorded declaration's kind is tested, so the head keeps its place for the
    // variable whether or not an assignment follows.
    arguments.push_back(variableOf(variable, position));
    if (is<eMemberDeclaration::factvariable>(fact.fact))
      assignments.push_back(_mkObjectTypelibInitializerAssign(position, fact.fact, variable));
  }
  eClauseInfo* clauseInfo = eClauseInfo::_new(at);
  // Ties the clause to the declaration made above, so that it is not matched by name alone.
  clauseInfo->setMemberDeclaration(member);
  const eClause* clause =
      mk_eClause(clauseInfo, mk_eClauseName(eBaseInfo::_new(at), name),
                 mkList<eTerm>(std::span<const eTerm* const>(arguments)), mkTerm::noterm(),
                 eTools::_mk_andTerm_list(mkList<eTerm>(std::span<const eTerm* const>(assignments))));
  // The assignments are joined into one conjunction that forms the body. The clause is then added
  // to the implementation, and the predicate is given it as its first clause.
  scopeOf(implementation)->addClauseFamily(mkList<eClause>({clause}));
  predicate->localMemberFirstClauseOpt(clauseInfo);
}

} // namespace cvx::compiler::typeLibraryFacts
