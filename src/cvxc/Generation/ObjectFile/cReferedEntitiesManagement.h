// cReferedEntitiesManagement: the entities of the kernel's and the run time's routines that
// generated code calls, one named entity per routine and unit, made on first request and forgotten
// with the unit's object file.
#pragma once

#include "cvxc/Generation/runTimeDataSeam.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::Generation::cReferedEntitiesManagement {

cgen::TReferedEntity* _getRunTimeFunctionRE(runTimeFunctionKind kind);
// The entity's name when it is named.
std::optional<std::u16string> _tryGetReferedEntityName(cgen::TReferedEntity* entity);
bool is_DefinedReferedEntity(cgen::TReferedEntity* entity);
// A zero word with a direct 32-bit relocation to the entity in the current section.
void fixUpDirect(cgen::TReferedEntity* entity);
// As fixUpDirect, the word holding the entity's address plus the addend.
void fixUpDirectOffset(cgen::TReferedEntity* entity, std::int32_t addend);
void clear();

} // namespace cvx::compiler::Generation::cReferedEntitiesManagement
