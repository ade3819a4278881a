// Stand-in for the scope structures until scope descriptors and object-class data are written:
// a unit gets no scope descriptors, and a class that provides objects, which cannot run without
// them, is error c998, so no object file is written for its unit.
#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::Generation::classStructures {

void generate_ScopeStructures(eTree::eCompilationUnit* unit) {
  unit->_getClassImplementation_nd([](eTree::eClassImplementation* implementation) {
    auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation);
    eTree::eClassDeclarationScope* declaration = scope ? scope->_tryGetClassDeclaration() : nullptr;
    if (declaration && declaration->is_objectProvider())
      messageMgr::errorAndContinue(implementation->_getCursor(),
                                   message::notimplemented(u"run-time data for the objects of class '" +
                                                           implementation->_message() + u"'"));
    return true;
  });
}

} // namespace cvx::compiler::Generation::classStructures
