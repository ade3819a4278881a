// The tree services in force, kept as one pointer that the innermost treeServicesInForce sets.
#include "cvxc/eTree/treeServices.h"

namespace cvx::compiler::eTree {
namespace {

const treeServices* inForce = nullptr;

} // namespace

const treeServices& servicesInForce() {
  static const treeServices standIns;
  return inForce ? *inForce : standIns;
}

treeServicesInForce::treeServicesInForce(const treeServices& services) : previous_(inForce) {
  inForce = &services;
}

treeServicesInForce::~treeServicesInForce() {
  inForce = previous_;
}

} // namespace cvx::compiler::eTree
