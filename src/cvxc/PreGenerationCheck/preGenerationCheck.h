// Phase 15, the last check before code generation: for each class implementation of the unit
// the constructors check (which also inserts missing default base-constructor calls), then the
// common pass (member and fact usage, checks of calls, literals and conversions, variable and
// shared-term information for code generation).
#pragma once

namespace cvx::compiler::eTree {
class eCompilationUnit;
}

namespace cvx::compiler::preGenerationCheck {

// Reports through messageMgr; messages for one implementation do not keep the next from being
// checked.
void check(eTree::eCompilationUnit* unit);

} // namespace cvx::compiler::preGenerationCheck
