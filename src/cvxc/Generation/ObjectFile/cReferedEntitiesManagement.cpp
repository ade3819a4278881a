// The routine entities of the unit, one per kind asked for, named from the routine table.
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"

#include "cvxcgen/backend/generation.h"

#include <utility>
#include <vector>

namespace cvx::compiler::Generation::cReferedEntitiesManagement {

namespace {

// (kind, entity) in the order of first request; a unit asks for a few dozen kinds at most.
std::vector<std::pair<runTimeFunctionKind, cgen::TReferedEntity*>>& routines() {
  static std::vector<std::pair<runTimeFunctionKind, cgen::TReferedEntity*>> entities;
  return entities;
}

} // namespace

cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) {
  for (const auto& [known, entity] : routines())
    if (known == kind) return entity;
  cgen::TReferedEntity* entity = cgen::GEN_CreateNamedReferedEntity(_getRunTimeFunctionName(kind));
  routines().emplace_back(kind, entity);
  return entity;
}
std::optional<std::u16string> _tryGetReferedEntityName(cgen::TReferedEntity* entity) {
  if (!entity || !entity->named) return std::nullopt;
  return std::u16string(entity->name);
}

bool is_DefinedReferedEntity(cgen::TReferedEntity* entity) {
  return cgen::GEN_IsDefinedReferedEntity(entity) != 0;
}

void fixUpDirect(cgen::TReferedEntity* entity) {
  cgen::GEN_FixUpDirect(entity);
}

void fixUpDirectOffset(cgen::TReferedEntity* entity, std::int32_t addend) {
  cgen::GEN_FixUpDirectOffset(entity, addend);
}

void clear() {
  routines().clear();
}

} // namespace cvx::compiler::Generation::cReferedEntitiesManagement
