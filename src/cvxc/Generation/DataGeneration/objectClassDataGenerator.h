// objectClassDataGenerator: the object-class data of a class that constructs objects (descriptor
// information, thunks, virtual-table images, views), written after its class descriptor.
#pragma once

namespace cvx::compiler::eTree {
class eClassImplementationScope;
}

namespace cvx::compiler::Generation::objectClassDataGenerator {

void generate_ObjectClassDataIfAny(eTree::eClassImplementationScope& implementation);

} // namespace cvx::compiler::Generation::objectClassDataGenerator
