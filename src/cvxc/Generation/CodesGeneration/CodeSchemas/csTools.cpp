// Output arguments by the clause's flow pattern, and argument offsets inside compound terms.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <optional>

namespace cvx::compiler::Generation::csTools {

using namespace eTree;

// Matches by argument index, not by place in the list, and returns a position counted from 0. Head
// terms that are not plain argument locations are skipped but still count as positions, which
// keeps the result usable as an index into the flow pattern.
std::optional<std::size_t> headPosition(const eLocation* location, eList<eTerm> headArguments) {
  if (!is<eLocation::argument>(location)) return std::nullopt;
  std::int32_t index = as<eLocation::argument>(location).index;
  for (std::size_t position = 0; position < headArguments.size(); ++position) {
    const eTerm* head = headArguments[position];
    if (is<eTerm::location>(head) && is<eLocation::argument>(as<eTerm::location>(head).where) &&
        as<eLocation::argument>(as<eTerm::location>(head).where).index == index)
      return position;
  }
  return std::nullopt;
}

bool isOutputArgumentLocation(const eLocation* location, const schemaParameter& parameter) {
  if (!is<eLocation::argument>(location)) return false;
  // An answer the parameter already holds for this index wins, whether true or false; the clause
  // head is searched only when it holds none.
  if (std::optional<bool> known = parameter.tryIsOutputArgumentIndex(as<eLocation::argument>(location).index))
    return *known;
  std::optional<std::size_t> position = headPosition(location, parameter.clause()->arguments);
  const auto& flows = parameter.properties().flows;
  // An argument missing from the head, or one beyond the end of the flow pattern, counts as not
  // being output.
  return position && *position < flows.size() && is<eFlow::output>(flows[*position]);
}

// Follows one alias step: the variable's same-as location is handed to isOutputArgumentLocation as
// it stands. A variable without info or without an alias gives false.
bool isVariableSameAsOutputArgument(const eLocation* location, const schemaParameter& parameter) {
  if (!eTools::is_VariableLocation(location)) return false;
  const variableInfo* variable = eTools::_getVariableInfo(location);
  const eLocation* sameAs = variable ? variable->_tryGetSameAsLocation() : nullptr;
  return sameAs && isOutputArgumentLocation(sameAs, parameter);
}

std::int32_t _getFunctorArgumentActualOffset(const eFunctor* functor, std::uint32_t number) {
  // A fact's components are those of the functor that represents it in its database.
  const eMemberDeclaration* member = functor->info->_getMemberDeclaration();
  const eFunctorInfo* info = is<eMemberDeclaration::fact>(member)
                                 ? eTools::_getFactInfo(member)->factFunctor()
                                 : eTools::_getFunctorInfo(member);
  std::int32_t offset = info->_gen_GetArgumentOffset(number);
  // Both operands are signed, so the subtraction does not wrap. With a functor word of 4 bytes, an
  // argument at offset 8 of the full term is found at offset 4 when the term is reached without
  // that word.
  if (functor->info->isAccessToSubTermWithoutFunctor())
    offset -= static_cast<std::int32_t>(compilerState::target().functorSizeInBytes());
  return offset;
}

} // namespace cvx::compiler::Generation::csTools
