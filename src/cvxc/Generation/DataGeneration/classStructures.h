// The scope structures of a unit: the descriptors of its interfaces and class implementations with
// the type descriptors and object-class data that go with them, each scope's descriptor entered
// in the unit's scope dictionary entries (runTimeStructureGenerator::save_ScopeDescriptorRE).
#pragma once

namespace cvx::compiler::eTree {
class eCompilationUnit;
}

namespace cvx::compiler::Generation::classStructures {

void generate_ScopeStructures(eTree::eCompilationUnit* unit);

} // namespace cvx::compiler::Generation::classStructures
