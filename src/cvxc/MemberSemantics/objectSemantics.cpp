// Object construction. Everything added is an ordinary member, clause or resolution that the
// later passes link and check like written code.
#include "cvxc/MemberSemantics/objectSemantics.h"

#include "cvxc/MemberSemantics/typeLibraryFacts.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::objectSemantics {

using namespace eTree;

namespace {

eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// Type of a member without arguments. Predicates pass `notypeexpression` as the return type, while
// a function such as `@create_object` passes the type of its result.
const eTypeExpression* nullaryArrowType(const cursor& at, basicTypes::predicateMode mode,
                                        eCallingConvention convention, const eTypeExpression* returnType) {
  eArrowTypeInfo* arrow = eArrowTypeInfo::_new(at, mode, convention);
  arrow->originalArity(0);
  return mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                     returnType, mkFlowPattern::flowpattern({}));
}

// The callback returns true to go on, so the walk ends at the first constructor and `found` keeps
// the result of the last member seen. With no members at all it stays false.
bool has_PublicConstructors(eClassDeclarationScope* declaration) {
  bool found = false;
  declaration->support()._getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    found = is<eMemberDeclaration::constructor>(member);
    return !found;
  });
  return found;
}

// Any declared constructor rules out the default one, whatever its arity: a class declaring only
// `new(X)` gets no `new()`. The attribute that suppresses the default constructor matters only for
// a class that declares none.
bool needsDefaultConstructor(eClassDeclarationScope* declaration) {
  if (has_PublicConstructors(declaration)) return false;
  for (const attribute* a : declaration->support().attributelist())
    if (a->isNoDefaultConstructor()) return false;
  return true;
}

// Recognises both a written `new()` and one added by `addDefaultConstructorDeclaration`. The test
// may set the default-constructor flag on the member it examines.
bool has_DefaultConstructor(eClassDeclarationScope* declaration) {
  bool found = false;
  declaration->support()._getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    found = isDefaultConstructor(member);
    return !found;
  });
  return found;
}

void addDefaultConstructorDeclaration(eClassDeclarationScope* declaration) {
  const cursor at = declaration->_getCursor();
  const eName name = mkName(u"new");
  ePredicateInfo* info = ePredicateInfo::_new_constructor(
      at, 0, name.text, declaration,
      nullaryArrowType(at, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave,
                       mkTypeExpression::notypeexpression()));
  // Setting the flag here lets `isDefaultConstructor` answer without looking at the arity.
  info->isDefaultConstructor(true);
  declaration->support().addMember(
      mkMemberDeclaration::constructor(info, mk_eMemberName(name), mkTerm::noterm()));
}

// Supplies the clause `new :- succeed` when the declaration has a default constructor and the
// implementation has no clauses for it. It depends on the declaration already holding that
// constructor, so the declarations must have been handled before.
void addDefaultConstructor_Implementation_IfNecessary(eClassDeclarationScope* declaration,
                                                      eClassImplementation* implementation) {
  if (!has_DefaultConstructor(declaration)) return;
  const eName name = mkName(u"new");
  // The lookup is by name, arity, ellipsis and kind together. An implementation with clauses only
  // for `new(X)` therefore has no match for arity 0, and still gets the generated clause.
  const eClassImplementationScope::clauseProperties properties{
      name.symbol, 0, eEllipsis::noellipsis, basicTypes::predicateOrFunction::predicatekind};
  if (scopeOf(implementation)->_lookUp_ClauseFamily(properties)) return;
  const cursor at = implementation->_getCursor();
  const eClause* clause = mk_eClause(eClauseInfo::_new(at), mk_eClauseName(eBaseInfo::_new(at), name), {},
                                     mkTerm::noterm(), mkTerm::succeedterm(eSucceedTermInfo::_new(at)));
  scopeOf(implementation)->addClauseFamily(mkList<eClause>({clause}));
}

// Declares a function without arguments that returns the object type, and gives it an external
// resolution instead of a clause. It is a class member, so it can be called before an object
// exists.
void addCreateObjectPredicate(eClassImplementation* implementation) {
  const cursor at = implementation->_getCursor();
  const eName name = mkName(u"@create_object");
  // The type variables in the object type of a generic class are made local, so that the
  // function's type uses its own variables.
  const eTypeExpression* objectType =
      eTools::_makeTypeVariablesLocal(implementation->_scopeSupport()->_mkObjectType()).type;
  ePredicateInfo* info = ePredicateInfo::_new(at, 0, name.text, implementation,
                                              nullaryArrowType(at, basicTypes::predicateMode::pm_procedure,
                                                               eCallingConvention::cc_stdcall, objectType));
  info->isStackCheckOnCallRequired(false);
  scopeOf(implementation)
      ->support()
      .addMember(mkMemberDeclaration::predicate(info, mk_eMemberName(name), eMemberKind::classmember,
                                                mkTerm::noterm()));
  // Kept on the implementation so that the function can be reached without a lookup by name.
  scopeOf(implementation)->createObjectPredicateInfo(info);
  // The resolution has to match the declaration above in name, arity 0 and lack of an ellipsis.
  // Its kind is function, as the member has a return type.
  scopeOf(implementation)
      ->addResolution(mkResolution::externalpredicateresolution(mk_ePredicateResolution(
          eBaseInfo::_new(at), name,
          mkPredicateResolutionProperties::predicateresolutionproperties(
              basicTypes::predicateOrFunction::functionkind, 0, eEllipsis::noellipsis))));
}

// Without `finalize` clauses nothing is declared here. The monitor set-up makes the opposite
// choice: it declares the finaliser only when that same lookup finds nothing.
void addFinalizePredicate_internal(eClassImplementation* implementation) {
  if (scopeOf(implementation)->_lookUp_FinalizeClauseFamily())
    _addFinalizePredicateDeclaration(implementation, true);
}

// Each `return true` only moves on to the next implementation, including the one for
// implementations that are skipped.
void objectConstruction_Implementations(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    eClassDeclarationScope* declaration = scopeOf(implementation)->_tryGetClassDeclaration();
    if (!declaration || !declaration->is_objectProvider()) return true;
    addCreateObjectPredicate(implementation);
    addFinalizePredicate_internal(implementation);
    addDefaultConstructor_Implementation_IfNecessary(declaration, implementation);
    addEquitantConstructors_eClassImplementation(declaration, implementation);
    // Type-library members are needed only by implementations with type parameters.
    if (!implementation->parameterList().empty()) {
      typeLibraryFacts::addTypeLibraryFacts_eClassImplementation(implementation);
      typeLibraryFacts::addObjectTypelibInitalizerPredicate(implementation);
    }
    return true;
  });
}

// The support walk stops at the first interface found, since one is enough to leave the list as
// written. Predefined interfaces are passed over too, so they keep an empty list.
void addObjectSupportIfSupportListEmpty(eInterfaceDefinition* interface) {
  eScopeSupport* support = interface->_scopeSupport();
  bool supportsSomething = false;
  support->_getSupportedInterface_nd([&](const eScopeExpr*) {
    supportsSomething = true;
    return false;
  });
  if (supportsSomething || embeddedNames::isNameOfPredefinedInterface(interface->name())) return;
  const eSymbol object = builtIn::embeddedScopesBuilder::_getPredefinedObjectInterfaceName();
  // The predefined name serves as both symbol and text, and the scope expression has no type
  // arguments.
  support->addSupportedInterface(
      mk_eScopeExpr(eScopeInfo::_new(interface->_getCursor()), {}, eName{object, object}, {}));
}

} // namespace

// Checks the kind and the name before the flag and the arity, so the cast to predicate information
// is made only for constructors. `new()` is accepted and flagged on the first call, then
// recognised by its flag; `new(X)` fails on arity and `create()` on its name. Despite being a
// query it changes the member's information.
bool isDefaultConstructor(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::constructor>(member)) return false;
  if (std::u16string_view(member->name->name.symbol) != u"new") return false;
  auto* info = static_cast<ePredicateInfo*>(member->info);
  if (info->isDefaultConstructor()) return true;
  if (info->getArity() != 0) return false;
  info->isDefaultConstructor(true);
  return true;
}

// Adds only the declaration. When `hasOwnClauses` is false, the caller has to supply the clause,
// as the monitor set-up does. The lookup isn't repeated here, so a caller must make sure that it
// doesn't declare the finaliser twice.
const eMemberDeclaration* _addFinalizePredicateDeclaration(eClassImplementation* implementation,
                                                           bool hasOwnClauses) {
  const cursor at = implementation->_getCursor();
  const eName name = mkName(u"finalize");
  ePredicateInfo* info = ePredicateInfo::_new(at, 0, name.text, implementation,
                                              nullaryArrowType(at, basicTypes::predicateMode::pm_procedure,
                                                               eCallingConvention::cc_stdcall,
                                                               mkTypeExpression::notypeexpression()));
  // The finaliser counts as used even if no clause calls it.
  info->setUsed(eMemberInfo::isUsedState::usedstate);
  const eMemberDeclaration* member =
      mkMemberDeclaration::predicate(info, mk_eMemberName(name), eMemberKind::objectmember, mkTerm::noterm());
  scopeOf(implementation)->support().addMember(member);
  scopeOf(implementation)->finalizePredicateInfo(std::make_pair(info, hasOwnClauses));
  return member;
}

void addGenericSubobjectArgumentsInfoAll(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    auto* scope = scopeOf(implementation);
    if (!scope->errorFlag() && scope->is_objectProvider()) scope->addGenericSubclassArgumentsAll();
    return true;
  });
}

void interfaceSupports(eCompilationUnit& unit) {
  unit._getInterfaceDefinitionNew_nd([](eInterfaceDefinition* interface) {
    // The guard is in force while the support for `object` is made, because that expression
    // becomes part of the interface.
    const fileHolderRegionGuard withScope(interface);
    addObjectSupportIfSupportListEmpty(interface);
    return true;
  });
}

// In a declarations run the declarations come first, because the implementation step looks in them
// for the default constructor. In an implementations run that step works with the constructors the
// declarations already have, and none are added to them.
void objectConstruction_eCompilationUnit(eCompilationUnit& unit, bool implementationsRun) {
  if (!implementationsRun)
    unit._getClassDeclarationNew_nd([](eClassDeclaration* scope) {
      auto* declaration = static_cast<eClassDeclarationScope*>(scope);
      if (!declaration->is_objectProvider()) return true;
      // The constructors made here are members of the declaration: they go with it.
      const fileHolderRegionGuard withDeclaration(declaration);
      // The default constructor is added before the equivalent constructors are declared, so that
      // it gets its function form as well.
      if (needsDefaultConstructor(declaration)) addDefaultConstructorDeclaration(declaration);
      addEquitantConstructors_eClassDeclaration_DeclOnly(declaration);
      return true;
    });
  objectConstruction_Implementations(unit);
}

} // namespace cvx::compiler::objectSemantics
