// Stand-in for the object-class data until it is written: a class that provides objects cannot run
// without it, so it is error c998 and no object file is written for its unit.
#include "cvxc/Generation/DataGeneration/objectClassDataGenerator.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eScopeClasses.h"

namespace cvx::compiler::Generation::objectClassDataGenerator {

void generate_ObjectClassDataIfAny(eTree::eClassImplementationScope& implementation) {
  messageMgr::errorAndContinue(implementation._getCursor(),
                               message::notimplemented(u"run-time data for the objects of class '" +
                                                       implementation._message() + u"'"));
}

} // namespace cvx::compiler::Generation::objectClassDataGenerator
