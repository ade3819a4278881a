// A term's value into a variable: built directly in the variable where the term's schema can take
// a target location (compound terms, boxes, type libraries, types), else through the stack top and an
// assignment. Either way the binding is registered in the current branch, whose bookkeeping lets variables of
// different branches share their frame slots.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

using namespace eTree;

bool tryCodeExpressionValue(const eLocation* target, const eTerm* term, schemaParameter& parameter) {
  if (is<eTerm::typeexpressionterm>(term)) {
    code_TermTE(term, target, as<eTerm::typeexpressionterm>(term).type, parameter);
    return true;
  }
  if (is<eTerm::box>(term)) {
    termCodeSchemas::code_BoxedTerm_WithCheck(target, as<eTerm::box>(term).value, parameter);
    return true;
  }
  if (is<eTerm::typelib>(term)) {
    termCodeSchemas::code_TypeLibrary(target, term, parameter);
    return true;
  }
  if (!is<eTerm::termapplication>(term)) return false;
  const auto& application = as<eTerm::termapplication>(term);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(application.applied);
  if (member && tryCodeCall_toAny(term, member, target, parameter)) return true;
  if (!member || !is<eMemberDeclaration::functor>(member)) return false;
  termCodeSchemas::code_CompoundTerm(target, static_cast<const eFunctorInfo*>(member->info),
                                     application.arguments, parameter, term);
  return true;
}

continuedMode _code_Expression(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  continuedMode mode = continuedMode::cm_continued;
  if (!tryCodeExpressionValue(location, term, parameter)) {
    mode = _code_Term(term, parameter);
    virType::code_AssignVar(genTools::_getBasisType_eLocation(location), location);
  }
  variables().registerVariableBindingInCurrentBranch(location);
  return mode;
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
