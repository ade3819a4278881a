// A text of the compilation unit for tests and diagnostics: every interface definition and class
// declaration in order of registration with its visibility, recycling state and members, then the
// implementations. Only orders of insertion appear, so that two runs over the same sources give
// the same text.
#include "cvxc/Support/enumTexts.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::eTree {

namespace {

std::u16string stateText(recyclingState state) {
  return std::u16string(enumText<recyclingState::rs_noprocessed, recyclingState::rs_processedmaybewitherrors>(
      state, {u"new", u"recorded", u"recorded with errors"}, u"?"));
}

void dumpScope(std::u16string& out, eScope* scope, std::u16string_view kind) {
  out += std::u16string(kind) + u" " + scope->_message() + (scope->isVisible() ? u" visible " : u" hidden ") +
         stateText(scope->getRecyclingState()) + u"\n";
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  support->_getDomain_nd([&](const eMemberDeclaration* d) {
    out += u"  domain " + eTools::_member2Message(d) + u"\n";
    return true;
  });
  support->_getNonDomain_nd([&](const eMemberDeclaration* d) {
    out += u"  member " + eTools::_member2Message(d) + u"\n";
    return true;
  });
  scope->getDependencyFromScope_nd([&](eScope* dependency, const cursor&) {
    out += u"  depends on " + dependency->_message() + u"\n";
    return true;
  });
}

} // namespace

std::u16string eCompilationUnit::_dump() const {
  std::u16string out;
  interface_db_.all([&](eInterfaceDefinition* i) { dumpScope(out, i, u"interface"); });
  class_db_.all([&](eClassDeclaration* c) { dumpScope(out, c, u"class"); });
  for (eClassImplementation* c : delayedimplementation_) dumpScope(out, c, u"implementation (kept aside)");
  for (eClassImplementation* c : implementation_db_) dumpScope(out, c, u"implementation");
  return out;
}

} // namespace cvx::compiler::eTree
