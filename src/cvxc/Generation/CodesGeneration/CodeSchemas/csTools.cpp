// Output arguments by the clause's flow pattern, and argument offsets inside compound terms.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::Generation::csTools {

using namespace eTree;

bool isOutputArgumentLocation(const eLocation* location, const schemaParameter& parameter) {
  if (!is<eLocation::argument>(location)) return false;
  auto index = static_cast<std::size_t>(as<eLocation::argument>(location).index);
  const auto& flows = parameter.properties().flows;
  return index < flows.size() && is<eFlow::output>(flows[index]);
}

bool isVariableSameAsOutputArgument(const eLocation* location, const schemaParameter& parameter) {
  if (!eTools::is_VariableLocation(location)) return false;
  const variableInfo* variable = eTools::_getVariableInfo(location);
  const eLocation* sameAs = variable ? variable->_tryGetSameAsLocation() : nullptr;
  return sameAs && isOutputArgumentLocation(sameAs, parameter);
}

std::int32_t _getFunctorArgumentActualOffset(const eFunctor* functor, std::uint32_t number) {
  const eFunctorInfo* info = eTools::_getFunctorInfo(functor->info->_getMemberDeclaration());
  std::int32_t offset = info->_gen_GetArgumentOffset(number);
  if (functor->info->isAccessToSubTermWithoutFunctor())
    offset -= static_cast<std::int32_t>(compilerState::target().functorSizeInBytes());
  return offset;
}

} // namespace cvx::compiler::Generation::csTools
