// The debugger's view of a functor match: once a term is known to be made with a functor, the
// variables that stand for its components are bound from that code position on (full debug
// information only). They are the component fields the matched variable lists, or, when the
// matched location has no debug information of its own, the clause's variables whose value is
// that component of that location.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"

namespace cvx::compiler::Generation {

using namespace eTree;

void schemaParameter::deb_gatherRemovedSubterms(const eClauseInfo* clause) {
  removedSubTerms_.clear();
  if (!compilerState::isDebugFull()) return;
  clause->_getVariableInfo_nd([&](variableInfo* variable) {
    if (variable->deb_isRemovedCompoundSubterm()) removedSubTerms_.push_back(variable);
    return true;
  });
}

// The variable is open in the current scope with a start mark; it stands for an output argument
// when the location it is the same as is one.
void schemaParameter::registerSubTermBinding(variableInfo* variable) {
  variableInfo_deb* debug = variable->_needs2DebugInfo();
  if (!debug) return;
  debug->isAccessibleAfterMatch(true);
  const eLocation* same = variable->_tryGetSameAsLocation();
  debugScopes_.registerVariableBinding_byInfoInCurrentScope(
      debug, same && csTools::isOutputArgumentLocation(same, *this));
}

void schemaParameter::registerBindingForRemovedSubTerms_onMatch(const eLocation* location,
                                                                const eFunctor* functor) {
  for (variableInfo* variable : removedSubTerms_)
    if (variable->deb_isCompoundSubtermMatch(location, functor) && variable->_needs2DebugInfo())
      registerSubTermBinding(variable);
}

void schemaParameter::registerFunctorSubTermsBinding_byMatch(const eLocation* location,
                                                             const eFunctor* functor) {
  if (!compilerState::isDebugFull()) return;
  variableInfo_deb* matched = csTools::_deb_TryGetVariableDebugInfo(location);
  if (!matched) return registerBindingForRemovedSubTerms_onMatch(location, functor);
  std::vector<variableInfo*> fields;
  matched->functorComponentFields_nd([&](const variableInfo_deb::componentField& field) {
    fields.push_back(field.field);
    return true;
  });
  for (variableInfo* field : fields) registerSubTermBinding(field);
}

void schemaParameter::registerFunctorSubTermsBinding_byCaseActions(const eLocation* location,
                                                                   const eMatch* match) {
  if (!compilerState::isDebugFull() || !is<eMatch::matchfunctor>(match)) return;
  const eFunctor* functor = as<eMatch::matchfunctor>(match).functor;
  const eFunctorInfo* alternative = eTools::_getFunctorInfo(functor->info->_getMemberDeclaration());
  std::vector<variableInfo*> fields;
  if (variableInfo_deb* matched = eTools::_getVariableInfo(location)->_needs2DebugInfo())
    matched->functorComponentFields_nd([&](const variableInfo_deb::componentField& field) {
      if (field.functor == alternative) fields.push_back(field.field);
      return true;
    });
  for (variableInfo* field : fields) registerSubTermBinding(field);
  registerBindingForRemovedSubTerms_onMatch(location, functor);
}

} // namespace cvx::compiler::Generation
