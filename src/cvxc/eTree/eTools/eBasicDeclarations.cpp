// The source of the built-in domain declarations for the type tools.
#include "cvxc/eTree/eTools/eBasicDeclarations.h"

namespace cvx::compiler::eTree::eTypeTools {
namespace {

const basicDeclarations& noDeclarations() {
  static const basicDeclarations none;
  return none;
}

basicDeclarationSource installed = nullptr;

} // namespace

basicDeclarationSource setBasicDeclarationSource(basicDeclarationSource source) {
  basicDeclarationSource previous = installed;
  installed = source;
  return previous;
}

const basicDeclarations& currentBasicDeclarations() {
  return installed ? installed() : noDeclarations();
}

bool isSameDomain(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return a && b && is<eMemberDeclaration::domain>(a) && is<eMemberDeclaration::domain>(b) &&
         a->info == b->info;
}

} // namespace cvx::compiler::eTree::eTypeTools
