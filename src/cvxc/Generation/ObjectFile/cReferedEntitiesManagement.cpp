// The routine entities of the unit, one per kind asked for, named from the routine table.
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"

#include "cvxcgen/backend/generation.h"

#include <array>
#include <cstddef>

namespace cvx::compiler::Generation::cReferedEntitiesManagement {

namespace {

// The entity of each kind asked for, by kind (none yet: null). Asked for at nearly every goal
// coded (the fail routine, the comparisons, the conversions).
std::array<cgen::TReferedEntity*, std::size_t{1} << (8 * sizeof(runTimeFunctionKind))> entitiesByKind{};

} // namespace

cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind) {
  cgen::TReferedEntity*& entity = entitiesByKind[static_cast<std::size_t>(kind)];
  if (!entity) entity = cgen::GEN_CreateNamedReferedEntity(_getRunTimeFunctionName(kind));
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
  entitiesByKind.fill(nullptr);
}

} // namespace cvx::compiler::Generation::cReferedEntitiesManagement
