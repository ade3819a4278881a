/*
 * Fills the debug records of variables from the places given to locations, and starts the live
 * ranges of what a call outputs. For places, setVariableOffsets_eLocation finds the record and
 * chooses the location to describe; setVariableOffsets_variableInfo then climbs from a component
 * to its root and appends one offset per level on the way back. For live ranges, the parameters of
 * a call are walked together with their flows, and the output locations met are registered with
 * the schemaParameter. The test for full debug information stands in setVariableOffsets_eLocation
 * and browseInfo_startOutputVariables; the other functions rely on it having been made.
 */
#include "cvxc/Generation/CodesGeneration/CodeSchemas/browseInfoSupport.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "runtimeCore/coreError.h"

#include <limits>
#include <vector>

namespace cvx::compiler::Generation::browseInfoSupport {

using namespace eTree;

namespace {

// Only a place on the frame has an offset; a missing place and any other kind of place both give
// nothing.
std::optional<std::int32_t> stackOffsetOf(const std::optional<placeKeeper::place>& where) {
  if (!where) return std::nullopt;
  if (const auto* slot = std::get_if<cgen::placeKeeper::stack>(&*where)) return slot->offset;
  return std::nullopt;
}

// Without an offset the record keeps what it had.
void setStackOffset_IfAny(variableInfo_deb& debug, const std::optional<placeKeeper::place>& where) {
  if (std::optional<std::int32_t> offset = stackOffsetOf(where)) debug.stackOffset(offset);
}

} // namespace

void setVariableOffsets_eLocation(const eLocation* location, const eTerm* value) {
  if (!compilerState::isDebugFull() || !is<eLocation::variablename>(location)) return;
  variableInfo_deb* debug = csTools::_deb_TryGetVariableDebugInfo(location);
  if (!debug) return;
  if (is<eTerm::location>(value))
    return setVariableOffsets_variableInfo(*debug, as<eTerm::location>(value).where);
  setStackOffset_IfAny(*debug, location->info->_getVariableInfo()->_tryGetPlace());
}

void setVariableOffsets_variableInfo(variableInfo_deb& debug, const eLocation* location) {
  if (is<eLocation::variablename>(location))
    return setStackOffset_IfAny(debug, location->info->_getVariableInfo()->_tryGetPlace());
  if (is<eLocation::argument>(location))
    return setStackOffset_IfAny(debug, location->info->_gen_TryGetPlace());
  if (is<eLocation::functorcomponent>(location)) {
    const auto& component = as<eLocation::functorcomponent>(location);
    // The parent goes first, so offsets are listed from the outside in. Component 2 of component 1
    // of X gives the slot of X, then 4, then 8.
    setVariableOffsets_variableInfo(debug, component.parent);
    addVariableArgumentNumber(debug, component.index);
  }
}

void addVariableArgumentNumber(variableInfo_deb& debug, std::uint32_t number) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  if (number > largest) runtime::raiseCoreError(runtime::ErrorCode::valueOutOfRange);
  // The product is formed in 64 bits so that it can be checked before narrowing: 536870911 gives
  // 2147483644 and fits, 536870912 gives 2147483648 and raises the overflow error.
  std::int64_t offset = std::int64_t{number} * 4;
  if (offset > largest) runtime::raiseCoreError(runtime::ErrorCode::integerOverflow);
  eList<std::int32_t> offsets = debug.offsetsFromFunctor();
  // The extended list is built anew in the region that holds the record, so it lives as long as
  // the record pointing to it.
  regionGuard guard(debug.holderRegion());
  std::vector<const std::int32_t*> items(offsets.begin(), offsets.end());
  items.push_back(currentRegion().make<std::int32_t>(static_cast<std::int32_t>(offset)));
  debug.offsetsFromFunctor(mkList<std::int32_t>(items));
}

void browseInfo_startOutputVariables(const genTools::call_Attributes& attributes,
                                     schemaParameter& parameter) {
  if (!compilerState::isDebugFull()) return;
  for (const genTools::parameterDescr& described : attributes.fixedParameters)
    browseInfo_startOutputVariable(described.argument, described.flow, parameter);
}

void browseInfo_startOutputVariable(const eTerm* term, const eFlow* flow, schemaParameter& parameter) {
  if (!flow) return;
  if (is<eFlow::output>(flow)) {
    // An output that is not a plain location has no variable to register and is passed over.
    if (is<eTerm::location>(term))
      parameter.registerVariableBinding_inCurrentScope(as<eTerm::location>(term).where);
    return;
  }
  // A compound flow describes the arguments of a term application one by one, so the walk goes
  // down into both together, to any depth.
  if (is<eFlow::compound>(flow) && is<eTerm::termapplication>(term))
    browseInfo_startOutputVariableAll(as<eTerm::termapplication>(term).arguments,
                                      as<eFlow::compound>(flow).components, parameter);
}

void browseInfo_startOutputVariableAll(eList<eTerm> terms, eList<eFlow> flows, schemaParameter& parameter) {
  for (std::uint32_t i = 0; i < terms.size() && i < flows.size(); ++i)
    browseInfo_startOutputVariable(terms[i], flows[i], parameter);
}

} // namespace cvx::compiler::Generation::browseInfoSupport
