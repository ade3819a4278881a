// Clause body coding: the schema parameter is made on the first clause and reset for every other;
// the body is coded inside the clause's context of temporaries and its debug variable scope. A function of a
// monitor entry with a foreign calling convention keeps its result in a temporary until the body ends (the
// monitor's exit code runs in between), then makes the return value from it.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/codeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsExcessive.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/localSubroutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <optional>
#include <typeinfo>

namespace cvx::compiler::Generation {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;

// Asked once per clause: the implementation's exact type is compared (the scope class is final)
// instead of a dynamic cast, which costs about as much as coding a small goal.
bool isMonitorEntry(eClassImplementation* implementation, const eClause* clause) {
  if (!implementation || typeid(*implementation) != typeid(eClassImplementationScope)) return false;
  auto* scope = static_cast<eClassImplementationScope*>(implementation);
  const eMemberDeclaration* member = clause->info->_tryGetMemberDeclaration();
  return member && scope->_tryGetMonitorEntry(eTools::_getPredicateInfo(member));
}

void maybeInitReturnValueOpt(schemaParameter& parameter) {
  if (!isMonitorEntry(parameter.implementation(), parameter.clause())) return;
  const genTools::calledTypeProperties& properties = parameter.properties();
  std::optional<eCallingConvention> convention = properties.arrowTypeInfo->_tryGetCallingConvention();
  if (!convention || *convention == eCallingConvention::cc_ravave) return;
  if (is<eTypeExpression::notypeexpression>(properties.returnType)) return;
  const eLocation* temporary =
      variables()._createTempVariable(eTypeTools::_getTypeSize_InStack(properties.returnType));
  parameter.delayedReturnValueOpt() = schemaParameter::delayedReturnValue{
      temporary, genTools::_getBasisType_eTypeExpression(properties.returnType)};
}

// A clause's result that is not bound in the body (a constant, a location) is loaded after it;
// clause generation makes the return value of it.
void code_ResultAfterBody(const eTerm* result, cm mode, schemaParameter& parameter) {
  if (!csTools::isContinuedCodes(mode) || is<eTerm::noterm>(result)) return;
  if (is<eTerm::location>(result) && is<eLocation::resultlocation>(as<eTerm::location>(result).where)) return;
  basicCodeSchemas::_code_Term(result, parameter);
}

// Whether clause generation's epilogue makes the return value itself: of a result loaded after the
// body, or of the location a result variable is linked to (both already hold the value when the body
// ends). A delayed return value must then not make a second one.
bool epilogueMakesReturnValue(const eTerm* result) {
  if (is<eTerm::noterm>(result)) return false;
  if (!is<eTerm::location>(result)) return true;
  const eLocation* where = as<eTerm::location>(result).where;
  if (!is<eLocation::resultlocation>(where)) return true;
  const variableInfo* variable = eTools::_getVariableInfo(where);
  return variable && variable->_tryGetSameAsLocation();
}

class codeSchemasImpl final : public codeSchemaSeam {
public:
  clauseReturnKind _code_ClauseBody(const eClause* clause, const genTools::calledTypeProperties& properties,
                                    std::uint32_t argumentsSize,
                                    eClassImplementation* implementation) override {
    if (!parameter_) parameter_.emplace();
    parameter_->reset(implementation, clause, properties, argumentsSize);
    variables().startClause(clause->info);
    localSubroutines::reset();
    localSubroutines::registerLocalSubroutineAll(clause->info, *parameter_);
    basicTypes::predicateMode predicateMode =
        eTools::_getMode_eMemberDeclaration(clause->info->_getMemberDeclaration());
    if (csTools::needsSuperfluousTermsCollection_ByMode(predicateMode))
      csTools::markExcessiveTermAll(clause->body);
    clauseVariableScopes& debugScopes = parameter_->debugScopes();
    debugScopes.openVariableScope(clause->info);
    maybeInitReturnValueOpt(*parameter_);
    cm mode = basicCodeSchemas::_code_Term(clause->body, *parameter_);
    code_ResultAfterBody(clause->result, mode, *parameter_);
    if (const auto& delayed = parameter_->delayedReturnValueOpt();
        delayed && !epilogueMakesReturnValue(clause->result)) {
      virType::code_Variable(delayed->basis, delayed->temporary);
      cgen::VI_Code_MkReturnVal(delayed->basis, virType::viCursorOf(basicTypes::_createPredefinedCursor()));
    }
    if (csTools::isContinuedCodes(mode)) debugScopes.deb_codeSkippedLastClauseLineNumbers();
    debugScopes.closeClauseVariableScope();
    variables().stopClause();
    return codeSchemas_::_continuedMode_2_clauseReturnKind(mode);
  }
  bool areLocalSubroutinePresent() override { return localSubroutines::areLocalSubroutinePresent(); }
  void code_LocalSubroutineAll() override {
    if (parameter_) localSubroutines::code_LocalSubroutineAll(*parameter_);
  }
  // The clause is translated: the debug marks' reports are no longer needed.
  void reset() override {
    localSubroutines::reset();
    if (parameter_) parameter_->debugScopes().clauseTranslated();
  }
  void clear() override {
    localSubroutines::reset();
    parameter_.reset();
  }

private:
  std::optional<schemaParameter> parameter_;
};

} // namespace

clauseReturnKind codeSchemas_::_continuedMode_2_clauseReturnKind(cm mode) {
  return clauseReturnKind::ofContinuedMode(mode);
}

codeSchemaSeam& realCodeSchemas() {
  static codeSchemasImpl instance;
  return instance;
}

} // namespace cvx::compiler::Generation
